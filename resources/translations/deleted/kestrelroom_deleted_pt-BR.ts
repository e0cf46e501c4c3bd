<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>Apagar agora</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Apagar agora…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>Esvaziar Apagados recentemente</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>Esvaziar Apagados recentemente…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Apagar tudo</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>Restaurar as sessões selecionadas na biblioteca</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>Apagar permanentemente as sessões selecionadas</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>Apagar permanentemente tudo em Apagados recentemente</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Apagados recentemente</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>Nenhuma sessão apagada recentemente</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>As sessões apagadas ficam aqui por 30 dias e depois são removidas permanentemente.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>Data de remoção</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Duração</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>Dias restantes</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n sessão · Mantida por 30 dias e depois apagada permanentemente</numerusform><numerusform>%n sessões · Mantidas por 30 dias e depois apagadas permanentemente</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>%1 de %2 selecionadas · Mantidas por 30 dias e depois apagadas permanentemente</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>Tem certeza de que deseja apagar permanentemente todas as sessões em Apagados recentemente?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>Tem certeza de que deseja apagar permanentemente estas %1 sessões?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>Tem certeza de que deseja apagar permanentemente esta sessão?</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>Não é possível desfazer esta ação.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>Em breve</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n dia</numerusform><numerusform>%n dias</numerusform></translation>
    </message>
</context>
</TS>
