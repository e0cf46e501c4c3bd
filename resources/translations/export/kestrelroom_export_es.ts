<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>Guardar esta sesión como Markdown, texto sin formato o PDF, o copiar su texto</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>Incluir resumen</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>Incluir transcripción</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>Incluir traducción</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>Texto sin formato…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>Copiar texto</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Sesión de Kestrel Room</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>No se ha podido guardar la exportación</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>No se ha podido escribir el PDF.</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>El PDF se ha guardado, pero no se ha podido escribir su información de documento.</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>Las páginas son correctas. Si vuelves a exportar, se creará un archivo completo.</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>El PDF se ha guardado sin la declaración de IA firmada: no hay ninguna clave de firma configurada.</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>No se ha podido escribir el archivo.</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>Otra exportación todavía está escribiendo este archivo.</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>Comprueba que puedes escribir en esta carpeta o elige otra.</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>Libera espacio en el disco o elige otra ubicación.</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>Espera a que termine o elige otro nombre.</translation>
    </message>
</context>
</TS>
