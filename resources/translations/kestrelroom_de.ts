<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>Besprechung</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Vorlesung</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>Interview</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>Systemaudio</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>Automatisch erkennen</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>Wird analysiert…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1: wird extrahiert…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1: Teil %2 von %3…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1: %2 Teile werden zusammengeführt…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>Das Briefing konnte nicht erstellt werden. Wähle „Erstellen“, um es erneut zu versuchen.</translation>
    </message>
</context>
</TS>
