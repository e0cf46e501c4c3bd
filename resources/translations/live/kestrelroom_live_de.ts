<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>Transkript</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>Es ist kein Briefing-Modell enthalten.</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>Das gesamte Transkript mit dem Sprachmodell auf diesem Gerät neu übersetzen – genauer, dauert einige Minuten</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>Das Briefing mit dem Sprachmodell auf diesem Gerät neu übersetzen – genauer bei Zahlen und Formatierung, dauert bis zu einer Minute</translation>
    </message>
</context>
</TS>
