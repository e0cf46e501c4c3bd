<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>Nenhuma sessão</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>As gravações aparecem aqui depois que você as salva.</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renomear</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Reprodutor</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>Selecione uma sessão</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>Esta sessão não tem gravação para reproduzir</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>Ocultar o reprodutor</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>Mostrar o reprodutor</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>Mover esta sessão para Apagados Recentemente</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>Mover a %n sessão selecionada para Apagados Recentemente</numerusform><numerusform>Mover as %n sessões selecionadas para Apagados Recentemente</numerusform></translation>
    </message>
</context>
</TS>
