<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>No hay sesiones</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>Las grabaciones aparecen aquí cuando las guardas.</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renombrar</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Reproductor</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>Selecciona una sesión</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>Esta sesión no tiene ninguna grabación que reproducir</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>Ocultar el reproductor</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>Mostrar el reproductor</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>Mover esta sesión a Eliminado recientemente</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>Mover la %n sesión seleccionada a Eliminado recientemente</numerusform><numerusform>Mover las %n sesiones seleccionadas a Eliminado recientemente</numerusform></translation>
    </message>
</context>
</TS>
