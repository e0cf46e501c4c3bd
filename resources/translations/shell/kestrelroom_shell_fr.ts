<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Live</source>
        <translation>En direct</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Suppressions récentes</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>Transcription</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>Entrée audio</translation>
    </message>
    <message>
        <source>Briefing</source>
        <translation>Synthèse</translation>
    </message>
    <message>
        <source>File Export</source>
        <translation>Exportation de fichiers</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Confidentialité</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>System Audio Recording</source>
        <translation>Enregistrement de l’audio du système</translation>
    </message>
    <message>
        <source>Captures system audio when System Audio is the selected input source — never your screen.</source>
        <translation>Capture l’audio du système lorsque Audio système est la source d’entrée choisie — jamais votre écran.</translation>
    </message>
    <message>
        <source>Records from your microphone when Microphone is the selected input source.</source>
        <translation>Enregistre depuis votre microphone lorsque Microphone est la source d’entrée choisie.</translation>
    </message>
</context>
</TS>
