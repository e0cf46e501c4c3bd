<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>Réunion</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Cours</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>Entretien</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autre</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>Audio système</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>Détection automatique</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>Analyse…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1 : extraction…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1 : partie %2 sur %3…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1 : fusion de %2 parties…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>Impossible de rédiger la synthèse. Choisissez Générer pour réessayer.</translation>
    </message>
</context>
</TS>
