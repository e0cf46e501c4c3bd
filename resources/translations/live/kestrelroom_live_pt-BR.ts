<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>Transcrição</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>Nenhum modelo de briefing está incluído.</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>Traduzir de novo toda a transcrição com o modelo de linguagem do dispositivo — mais preciso, leva alguns minutos</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>Traduzir de novo o briefing com o modelo de linguagem do dispositivo — mais preciso com números e formatação, leva até um minuto</translation>
    </message>
</context>
</TS>
