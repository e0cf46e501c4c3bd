<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>Eliminar ahora</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Eliminar ahora…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>Vaciar Eliminados recientemente</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>Vaciar Eliminados recientemente…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Eliminar todo</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>Restaurar las sesiones seleccionadas en la biblioteca</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>Eliminar definitivamente las sesiones seleccionadas</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>Eliminar definitivamente todo lo de Eliminados recientemente</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Eliminados recientemente</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>No hay sesiones eliminadas recientemente</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>Las sesiones eliminadas se quedan aquí 30 días y después se eliminan definitivamente.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>Fecha de eliminación</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Duración</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>Días restantes</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n sesión · Se guarda 30 días y después se elimina definitivamente</numerusform><numerusform>%n sesiones · Se guardan 30 días y después se eliminan definitivamente</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>%1 de %2 seleccionadas · Se guardan 30 días y después se eliminan definitivamente</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>¿Seguro que quieres eliminar definitivamente todas las sesiones de Eliminados recientemente?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>¿Seguro que quieres eliminar definitivamente estas %1 sesiones?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>¿Seguro que quieres eliminar definitivamente esta sesión?</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>Esta acción no se puede deshacer.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>Pronto</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n día</numerusform><numerusform>%n días</numerusform></translation>
    </message>
</context>
</TS>
