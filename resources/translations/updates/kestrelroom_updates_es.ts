<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>No se han podido buscar actualizaciones. %1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>No se han podido buscar actualizaciones. El servidor de actualizaciones tuvo un problema (error %1). Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>No se han podido buscar actualizaciones. No se ha podido leer la lista de versiones. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>La búsqueda de actualizaciones aún no está disponible en esta compilación. Descarga la última versión desde el sitio web de Kestrel Room.</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>La solicitud ha tardado demasiado.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Comprobando…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>Kestrel Room está actualizado.</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>La versión %1 está disponible.</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Actualizaciones</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>Esta versión</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>Abrir la página de descargas</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>Descargar %1</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>Kestrel Room solo busca actualizaciones cuando se lo pides y no instala nada por sí mismo. La comprobación no envía nada sobre ti ni sobre este dispositivo.</translation>
    </message>
</context>
</TS>
