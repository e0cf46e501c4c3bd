<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>O arquivo terminou antes do esperado: %1 s de %2 s importados.</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>O arquivo terminou antes do esperado: %1 s importados.</translation>
    </message>
</context>
</TS>
