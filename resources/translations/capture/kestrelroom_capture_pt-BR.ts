<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>Pausado</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>Importando…</translation>
    </message>
    <message>
        <source>Wrapping up…</source>
        <translation>Finalizando…</translation>
    </message>
    <message>
        <source>Initializing…</source>
        <translation>Inicializando…</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inativo</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>Gravando…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>Reconectando o áudio…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>Áudio desconectado</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>Transcrição indisponível — gravando apenas o áudio.</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>Não foi possível iniciar a gravação. Verifique se o Kestrel Room tem permissão para gravar em Ajustes ▸ Privacidade e tente novamente.</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>A transcrição continua falhando, então parte desta gravação não tem transcrição. O áudio continua sendo gravado.</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>A gravação não parou corretamente, então seus últimos momentos podem estar faltando.</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>Não foi possível pausar a gravação. Tente novamente.</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>Não foi possível retomar a gravação. Tente novamente.</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>Escolha uma gravação para transcrever.</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>Transcrever</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>Áudio e vídeo</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>Não é possível salvar a gravação no disco, então parte do áudio está faltando. Verifique se há espaço livre no disco.</translation>
    </message>
</context>
</TS>
