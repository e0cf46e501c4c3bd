<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>%1 importiert</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Eingangspegel</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>%1 Prozent, Spitze %2 Prozent</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>Hört nicht zu</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>Mikrofonzugriff erforderlich</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>Kein Eingabegerät</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>Eingang nicht verfügbar</translation>
    </message>
</context>
</TS>
