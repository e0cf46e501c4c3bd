<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>Das Spracherkennungsmodell</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>Das Sprachmodell</translation>
    </message>
    <message>
        <source>Run %1 to install it.</source>
        <translation>Führen Sie %1 aus, um es zu installieren.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1 („%2“) in %3 ist unvollständig: %4 fehlt.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1 („%2“) in %3 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1 („%2“) in %3 kann nicht gelesen werden: %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1 („%2“) ist nicht installiert; gesucht wurde in %3.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1 („%2“) in %3 konnte nicht geladen werden: %4.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
</context>
</TS>
