<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>El archivo terminó antes de tiempo: se importaron %1 s de %2 s.</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>El archivo terminó antes de tiempo: se importaron %1 s.</translation>
    </message>
</context>
</TS>
