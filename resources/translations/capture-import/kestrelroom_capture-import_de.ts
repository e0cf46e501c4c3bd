<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>Die Datei endete vorzeitig: %1 s von %2 s importiert.</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>Die Datei endete vorzeitig: %1 s importiert.</translation>
    </message>
</context>
</TS>
