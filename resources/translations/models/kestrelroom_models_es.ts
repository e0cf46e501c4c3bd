<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>El modelo de voz</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>El modelo de lenguaje</translation>
    </message>
    <message>
        <source>Run %@ to install it.</source>
        <translation>Ejecuta %@ para instalarlo.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@ («%@») en %@ está incompleto: falta %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@ («%@») en %@ no se puede leer.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@ («%@») en %@ no se puede leer: %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@ («%@») no está instalado; se buscó en %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@ («%@») en %@ no se pudo cargar: %@.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>error desconocido</translation>
    </message>
</context>
</TS>
