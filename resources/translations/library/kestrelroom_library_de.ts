<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>Sitzung · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>Die Mediathek konnte nicht geöffnet werden. Neue Sitzungen werden als Dateien gesichert, bis das wieder möglich ist.</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>Die Mediathek ist beschädigt und wurde unverändert gelassen. Neue Sitzungen werden als Dateien gesichert, bis sie repariert ist.</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>Eine Änderung konnte nicht in der Mediathek gesichert werden.</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>Eine Sitzung konnte nicht in der Mediathek gesichert werden. Eine Kopie liegt im Ordner „Sessions“.</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>Die Mediathek kann nicht gelesen werden und wurde unverändert gelassen. Neue Sitzungen werden als Dateien gesichert, bis sie repariert ist.</translation>
    </message>
</context>
</TS>
