<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>Transcription</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>Aucun modèle de synthèse n’est fourni.</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>Retraduire toute la transcription avec le modèle de langage de l’appareil — plus précis, prend quelques minutes</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>Retraduire la synthèse avec le modèle de langage de l’appareil — plus précis pour les chiffres et la mise en forme, prend jusqu’à une minute</translation>
    </message>
</context>
</TS>
