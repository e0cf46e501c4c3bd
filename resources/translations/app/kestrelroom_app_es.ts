<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room ya se está ejecutando. Solo una copia puede grabar a la vez.</translation>
    </message>
    <message>
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>%1 grabaciones sin sesión se movieron a Eliminados recientemente, donde se conservan durante 30 días.</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>Una grabación sin sesión se movió a Eliminados recientemente, donde se conserva durante 30 días.</translation>
    </message>
</context>
</TS>
