<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>Não foi possível verificar se há atualizações. %1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>Não foi possível verificar se há atualizações. O servidor de atualizações teve um problema (erro %1). Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>Não foi possível verificar se há atualizações. Não foi possível ler a lista de versões. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>A verificação de atualizações ainda não está disponível nesta compilação. Baixe a versão mais recente no site do Kestrel Room.</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>A solicitação expirou.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Verificando…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>O Kestrel Room está atualizado.</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>A versão %1 está disponível.</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Atualizações</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>Esta versão</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Verificar Atualizações</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>Abrir Página de Downloads</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>Baixar %1</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>O Kestrel Room só verifica se há atualizações quando você pede e não instala nada sozinho. A verificação não envia nada sobre você ou este dispositivo.</translation>
    </message>
</context>
</TS>
