<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>Aucune session</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>Les enregistrements apparaissent ici une fois enregistrés.</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>Sélectionnez une session</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>Cette session n’a aucun enregistrement à lire</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>Masquer le lecteur</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>Afficher le lecteur</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>Placer cette session dans Suppressions récentes</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>Placer la %n session sélectionnée dans Suppressions récentes</numerusform><numerusform>Placer les %n sessions sélectionnées dans Suppressions récentes</numerusform></translation>
    </message>
</context>
</TS>
