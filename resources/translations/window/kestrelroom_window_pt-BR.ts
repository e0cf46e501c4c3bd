<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Ajustes…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Verificar Atualizações…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>Encerrar Kestrel Room</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Visualizar</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Janela</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>Desfazer Apagamento</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Colar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Apagar Agora…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>Esvaziar Apagados Recentemente…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Selecionar Tudo</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>Ocultar Reprodutor</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>Mostrar Reprodutor</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>Fechar Janela</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Suporte do Kestrel Room</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Uma permissão precisa da sua atenção</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>Iniciar Captura</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Retomar</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importar…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>Refinar Tradução</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>Refinar Tradução do Resumo</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>Parar Refinamento</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>Fonte de Entrada</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Descartar</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>Revisar Termos</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>Conceder Permissão…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>Manter esta gravação na Biblioteca</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>Mover esta gravação para Apagados Recentemente</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Refinando…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>Transcrever um arquivo de áudio ou vídeo neste dispositivo</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>Gravando de %1 — a fonte só pode ser alterada em repouso</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>Revisar Sessão Não Salva</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>Ver Sessão ao Vivo</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>Se você encerrar agora, a gravação é mantida e o restante é transcrito na próxima vez que o Kestrel Room for aberto.</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>Continuar transcrevendo</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Encerrar</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>Encerrar o Kestrel Room?</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>A transcrição ainda não terminou.</translation>
    </message>
</context>
</TS>
