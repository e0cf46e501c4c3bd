<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>Reunião</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Aula</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>Entrevista</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Outro</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>Áudio do sistema</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Microfone</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>Detecção automática</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>Analisando…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1: extraindo…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1: parte %2 de %3…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1: combinando %2 partes…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>Não foi possível redigir o briefing. Escolha Gerar para tentar novamente.</translation>
    </message>
</context>
</TS>
