<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room ya se está ejecutando. Solo una copia puede grabar a la vez.</translation>
    </message>
    <message>
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>Se ha conservado la grabación sin guardar «%1» de la última ejecución.</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>No se ha podido iniciar la grabación.</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>Grabando. Pulsa Ctrl+C para detener.</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>Se ha guardado «%1».</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>La grabación no contenía nada y no se ha conservado.</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>Esta versión aún no tiene ventana. Ejecuta «kestrel-room --headless» para grabar desde la fuente elegida hasta pulsar Ctrl+C.</translation>
    </message>
</context>
</TS>
