<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Recording unavailable</source>
        <translation>Enregistrement indisponible</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position de lecture</translation>
    </message>
    <message>
        <source>Back 15 seconds</source>
        <translation>Reculer de 15 secondes</translation>
    </message>
    <message>
        <source>Forward 15 seconds</source>
        <translation>Avancer de 15 secondes</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Playback speed</source>
        <translation>Vitesse de lecture</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Choose where the recording plays</source>
        <translation>Choisir où l’enregistrement est lu</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Sortie par défaut du système</translation>
    </message>
</context>
</TS>
