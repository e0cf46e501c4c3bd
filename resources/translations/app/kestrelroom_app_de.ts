<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room läuft bereits. Es kann immer nur eine Kopie aufnehmen.</translation>
    </message>
    <message>
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>%1 Aufnahmen ohne Sitzung wurden nach „Zuletzt gelöscht“ verschoben, wo sie 30 Tage bleiben.</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>Eine Aufnahme ohne Sitzung wurde nach „Zuletzt gelöscht“ verschoben, wo sie 30 Tage bleibt.</translation>
    </message>
</context>
</TS>
