<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Live</source>
        <translation>En directo</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Eliminado recientemente</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>Transcripción</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>Entrada de audio</translation>
    </message>
    <message>
        <source>Briefing</source>
        <translation>Informe</translation>
    </message>
    <message>
        <source>File Export</source>
        <translation>Exportación de archivos</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Privacidad</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>System Audio Recording</source>
        <translation>Grabación del audio del sistema</translation>
    </message>
    <message>
        <source>Captures system audio when System Audio is the selected input source — never your screen.</source>
        <translation>Captura el audio del sistema cuando Audio del sistema es la fuente de entrada seleccionada, nunca tu pantalla.</translation>
    </message>
    <message>
        <source>Records from your microphone when Microphone is the selected input source.</source>
        <translation>Graba desde tu micrófono cuando Micrófono es la fuente de entrada seleccionada.</translation>
    </message>
</context>
</TS>
