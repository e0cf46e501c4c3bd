<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>Nach Updates konnte nicht gesucht werden. %1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>Nach Updates konnte nicht gesucht werden. Der Update-Server hatte ein Problem (Fehler %1). Versuche es später noch einmal.</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>Nach Updates konnte nicht gesucht werden. Die Versionsliste konnte nicht gelesen werden. Versuche es später noch einmal.</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>Die Suche nach Updates ist in diesem Build noch nicht verfügbar. Lade die neueste Version von der Kestrel Room-Website.</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>Die Anfrage hat zu lange gedauert.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Suche…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>Kestrel Room ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>Version %1 ist verfügbar.</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>Diese Version</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>Downloadseite öffnen</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>%1 laden</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>Kestrel Room sucht nur nach Updates, wenn du es verlangst, und installiert selbst nichts. Bei der Suche wird nichts über dich oder dieses Gerät gesendet.</translation>
    </message>
</context>
</TS>
