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
        <source>Run %@ to install it.</source>
        <translation>Execute %@ para instalá-lo.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@ (“%@”) em %@ está incompleto: falta %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@ (“%@”) em %@ não pode ser lido.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@ (“%@”) em %@ não pode ser lido: %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@ (“%@”) não está instalado; foi procurado em %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@ (“%@”) em %@ não pôde ser carregado: %@.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>erro desconhecido</translation>
    </message>
</context>
</TS>
