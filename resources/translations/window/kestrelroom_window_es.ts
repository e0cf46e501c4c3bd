<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Ajustes…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Buscar actualizaciones…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>Salir de Kestrel Room</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edición</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Visualización</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Ventana</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>Deshacer eliminación</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Eliminar ahora…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Recuperar</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>Vaciar Eliminado recientemente…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>Ocultar reproductor</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>Mostrar reproductor</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>Cerrar ventana</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Soporte de Kestrel Room</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Un permiso requiere tu atención</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>Iniciar captura</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reanudar</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importar…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>Refinar traducción</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>Refinar traducción del resumen</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>Detener refinamiento</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>Fuente de entrada</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Descartar</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>Revisar condiciones</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>Conceder permiso…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>Conservar esta grabación en la biblioteca</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>Trasladar esta grabación a Eliminado recientemente</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Refinando…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>Transcribir un archivo de audio o vídeo en este dispositivo</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>Grabando de %1: la fuente solo puede cambiarse en reposo</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>Revisar sesión sin guardar</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>Ver sesión en directo</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>Si sales ahora, la grabación se conserva y el resto se transcribe la próxima vez que se abra Kestrel Room.</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>Seguir transcribiendo</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>¿Salir de Kestrel Room?</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>La transcripción aún no ha terminado.</translation>
    </message>
</context>
</TS>
