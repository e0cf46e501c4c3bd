<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>Keine Sitzungen</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>Aufnahmen erscheinen hier, sobald du sie sicherst.</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>Wähle eine Sitzung aus</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>Zu dieser Sitzung gibt es keine Aufnahme zum Abspielen</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>Player ausblenden</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>Player einblenden</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>Diese Sitzung nach „Zuletzt gelöscht“ verschieben</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>Die %n ausgewählte Sitzung nach „Zuletzt gelöscht“ verschieben</numerusform><numerusform>Die %n ausgewählten Sitzungen nach „Zuletzt gelöscht“ verschieben</numerusform></translation>
    </message>
</context>
</TS>
