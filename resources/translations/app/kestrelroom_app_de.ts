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
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>Die nicht gesicherte Aufnahme „%1“ aus der letzten Sitzung wurde behalten.</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>Die Aufnahme konnte nicht starten.</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>Aufnahme läuft. Zum Beenden Strg+C drücken.</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>„%1“ gesichert.</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>Die Aufnahme enthielt nichts und wurde nicht behalten.</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>Diese Version hat noch kein Fenster. Mit „kestrel-room --headless“ wird von der gewählten Quelle aufgenommen, bis Strg+C gedrückt wird.</translation>
    </message>
</context>
</TS>
