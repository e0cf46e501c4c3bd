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
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>A gravação não salva “%1” da última execução foi mantida.</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>Não foi possível iniciar a gravação.</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>Gravando. Pressione Ctrl+C para parar.</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>“%1” salvo.</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>A gravação não continha nada e não foi mantida.</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>Esta versão ainda não tem janela. Execute “kestrel-room --headless” para gravar da fonte escolhida até pressionar Ctrl+C.</translation>
    </message>
</context>
</TS>
