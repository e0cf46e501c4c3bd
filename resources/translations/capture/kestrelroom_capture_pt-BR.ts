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
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>A transcrição continuou falhando, então parte desta gravação não tem transcrição.</translation>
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
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>O som sumiu em %1 da gravação. O Kestrel Room continua tentando e segue gravando na mesma gravação assim que o som voltar.</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>O som voltou em %1 e segue na mesma gravação. Os %2 em que ficou ausente não estão na gravação.</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>O som ficou ausente de %1 até o fim da gravação: esse tempo não está na gravação.</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>Esta gravação de %1 foi interrompida após %2. Salve-a para mantê-la na biblioteca ou descarte-a.</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>O Kestrel Room foi encerrado após %2 desta gravação de %1, antes de a transcrição terminar. Salve-a para mantê-la na biblioteca ou descarte-a.</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>Não foi possível salvar a gravação: não é possível gravar na biblioteca. Verifique se há espaço livre no disco e salve novamente. Até lá, ela continua aqui sem salvar.</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>Não foi possível ler “%1” como áudio: %2.</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>Concluindo a transcrição…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>O Kestrel Room não consegue gravar em %1: %2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>O computador pode entrar em repouso durante esta importação: o sistema não permitiu que o Kestrel Room o mantivesse ativo.</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>O computador pode entrar em repouso durante esta gravação: o sistema não permitiu que o Kestrel Room o mantivesse ativo.</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>A transcrição alcançou a gravação.</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>A transcrição está %1 atrás da gravação.</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>Transcrevendo o restante da gravação: faltam %1 de áudio.</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>não tem faixa de som</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>não é um arquivo comum</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>não é um arquivo de áudio ou vídeo</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>o som está em um formato que não pode ser decodificado</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>a leitura falhou</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>não é possível abrir o arquivo</translation>
    </message>
</context>
</TS>
