<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Borrar búsqueda</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Sin coincidencias</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Coincidencia anterior</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Coincidencia siguiente</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>Generar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>No section produced content for this recording. Enable more sections for its type in Settings ▸ Briefing, or try a different type.</source>
        <translation>Ninguna sección produjo contenido para esta grabación. Activa más secciones para su tipo en Ajustes ▸ Informe o prueba con otro tipo.</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>Pensando…</translation>
    </message>
    <message>
        <source>Divider between the transcript and the briefing</source>
        <translation>Divisor entre la transcripción y el informe</translation>
    </message>
    <message>
        <source>Drag to share the height between the transcript and the briefing. Double-click to reset.</source>
        <translation>Arrastra para repartir la altura entre la transcripción y el informe. Haz doble clic para restablecerla.</translation>
    </message>
</context>
</TS>
