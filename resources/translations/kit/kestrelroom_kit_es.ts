<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>%1 importado</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Nivel de entrada</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>%1 por ciento, pico %2 por ciento</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>Sin escuchar</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>Se necesita acceso al micrófono</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>No hay dispositivo de entrada</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>Entrada no disponible</translation>
    </message>
</context>
</TS>
