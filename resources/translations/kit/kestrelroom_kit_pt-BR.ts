<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>%1 importado</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Nível de entrada</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>%1 por cento, pico de %2 por cento</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>Não está ouvindo</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>É necessário acesso ao microfone</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>Nenhum dispositivo de entrada</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>Entrada indisponível</translation>
    </message>
</context>
</TS>
