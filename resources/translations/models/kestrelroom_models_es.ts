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
        <source>Run %1 to install it.</source>
        <translation>Ejecuta %1 para instalarlo.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1 («%2») en %3 está incompleto: falta %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1 («%2») en %3 no se puede leer.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1 («%2») en %3 no se puede leer: %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1 («%2») no está instalado; se buscó en %3.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1 («%2») en %3 no se pudo cargar: %4.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>error desconocido</translation>
    </message>
</context>
</TS>
