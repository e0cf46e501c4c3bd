<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>%1 importé</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Niveau d’entrée</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>%1 pour cent, crête %2 pour cent</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>N’écoute pas</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>Accès au micro requis</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>Aucun périphérique d’entrée</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>Entrée indisponible</translation>
    </message>
</context>
</TS>
