<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>Transcripción</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>No se incluye ningún modelo de informes.</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>Volver a traducir toda la transcripción con el modelo de lenguaje del dispositivo: más precisa, tarda unos minutos</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>Volver a traducir el informe con el modelo de lenguaje del dispositivo: más precisa con cifras y formato, tarda hasta un minuto</translation>
    </message>
</context>
</TS>
