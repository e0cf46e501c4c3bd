<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>O Kestrel Room já está em execução. Só uma cópia pode gravar por vez.</translation>
    </message>
    <message>
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>%1 gravações sem sessão foram colocadas em Apagados recentemente, onde ficam por 30 dias.</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>Uma gravação sem sessão foi colocada em Apagados recentemente, onde fica por 30 dias.</translation>
    </message>
</context>
</TS>
