<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>Sesión · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>No se ha podido abrir la biblioteca. Las sesiones nuevas se guardan como archivos hasta que se pueda.</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>La biblioteca está dañada y se ha dejado tal cual. Las sesiones nuevas se guardan como archivos hasta que se repare.</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>No se ha podido guardar un cambio en la biblioteca.</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>No se ha podido guardar una sesión en la biblioteca. Se ha conservado una copia en la carpeta Sessions.</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>No se puede leer la biblioteca y se ha dejado tal como estaba. Las sesiones nuevas se guardan como archivos hasta que se repare.</translation>
    </message>
</context>
</TS>
