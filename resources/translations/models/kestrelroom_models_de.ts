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
        <source>Run %@ to install it.</source>
        <translation>Führen Sie %@ aus, um es zu installieren.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@ („%@“) in %@ ist unvollständig: %@ fehlt.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@ („%@“) in %@ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@ („%@“) in %@ kann nicht gelesen werden: %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@ („%@“) ist nicht installiert; gesucht wurde in %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@ („%@“) in %@ konnte nicht geladen werden: %@.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
</context>
</TS>
