<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Übersetzung</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>Verfeinert</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>Vom Sprachmodell auf diesem Gerät übersetzt</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>Auf diesem Computer übersetzt; verfeinere die Übersetzung für mehr Genauigkeit</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>Verfeinern</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>Verfeinern beenden und die angezeigte Übersetzung behalten</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Wird verfeinert…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>%1 von %2 Absätzen verfeinert</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>%1 von %2 Zeilen verfeinert</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Wird übersetzt…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>Die in der Aufnahme gehörte Sprache</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>Übersetzungssprachen</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>Die Übersetzung läuft vollständig auf deinem Gerät. Lade ein Sprachpaar, um es zu verwenden.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Wird vorbereitet…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Geladen</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>Sprachpaar laden</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 wird vom Sprachmodell auf dem Gerät übersetzt; es muss nichts geladen werden.</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>Kein Download nötig</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 ist geladen.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 ist noch nicht geladen.</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 wurde installiert; die Anzeige wechselt gleich zu „Geladen“.</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>Das System installiert %1; die Anzeige wechselt zu „Geladen“, sobald es fertig ist.</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 wird bereits installiert; die Anzeige wechselt zu „Geladen“, sobald es fertig ist.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 ist noch nicht geladen: Die Installation wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>%1 konnte nicht geladen werden. %2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>Kein Software-Installer kann %1 hinzufügen. Führe dazu „%2“ in einem Terminal aus.</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>Wähle zwei verschiedene Sprachen.</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>Dieser Computer kann nicht von %1 nach %2 übersetzen.</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>Kein Paket fügt dieses Sprachpaar hinzu.</translation>
    </message>
</context>
</TS>
