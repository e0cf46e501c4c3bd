<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Mediathek</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Zuletzt gelöscht</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>Transkription</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>Audioeingang</translation>
    </message>
    <message>
        <source>Briefing</source>
        <translation>Briefing</translation>
    </message>
    <message>
        <source>File Export</source>
        <translation>Dateiexport</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>System Audio Recording</source>
        <translation>Systemaudio-Aufnahme</translation>
    </message>
    <message>
        <source>Captures system audio when System Audio is the selected input source — never your screen.</source>
        <translation>Nimmt den Systemton auf, wenn „Systemaudio“ als Eingangsquelle gewählt ist – niemals deinen Bildschirm.</translation>
    </message>
    <message>
        <source>Records from your microphone when Microphone is the selected input source.</source>
        <translation>Nimmt über dein Mikrofon auf, wenn „Mikrofon“ als Eingangsquelle gewählt ist.</translation>
    </message>
</context>
</TS>
