<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>O modelo de fala</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>O modelo de linguagem</translation>
    </message>
    <message>
        <source>Run %1 to install it.</source>
        <translation>Execute %1 para instalá-lo.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1 (“%2”) em %3 está incompleto: falta %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1 (“%2”) em %3 não pode ser lido.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1 (“%2”) em %3 não pode ser lido: %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1 (“%2”) não está instalado; foi procurado em %3.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1 (“%2”) em %3 não pôde ser carregado: %4.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>erro desconhecido</translation>
    </message>
</context>
</TS>
