<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>En pausa</translation>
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
        <translation>Inactivo</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>Grabando…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>Reconectando audio…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>Audio desconectado</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>Transcripción no disponible: solo se graba el audio.</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>No se pudo iniciar la grabación. Comprueba que Kestrel Room tiene permiso para grabar en Ajustes ▸ Privacidad e inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>La transcripción sigue fallando, así que parte de esta grabación no tiene transcripción. El audio se sigue grabando.</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>La transcripción siguió fallando, así que parte de esta grabación no tiene transcripción.</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>La grabación no se detuvo correctamente, por lo que pueden faltar sus últimos momentos.</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>No se pudo pausar la grabación. Inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>No se pudo reanudar la grabación. Inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>Elige una grabación para transcribir.</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>Transcribir</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>Audio y vídeo</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>No se puede escribir la grabación en el disco, así que falta parte de su audio. Comprueba que el disco tiene espacio libre.</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>El sonido se perdió en el minuto %1 de la grabación. Kestrel Room sigue intentándolo y seguirá grabando en la misma grabación en cuanto vuelva el sonido.</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>El sonido volvió en %1 y sigue en la misma grabación. Los %2 en que faltó no están en la grabación.</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>El sonido faltó desde %1 hasta el final de la grabación: ese tiempo no está en la grabación.</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>Esta grabación del %1 se interrumpió tras %2. Guárdala para conservarla en la biblioteca o descártala.</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>Se salió de Kestrel Room a los %2 de esta grabación del %1, antes de que terminara la transcripción. Guárdala para conservarla en la biblioteca o descártala.</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>No se pudo guardar la grabación: no se puede escribir en la biblioteca. Comprueba que el disco tenga espacio libre y vuelve a guardarla. Hasta entonces sigue aquí sin guardar.</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>No se pudo leer «%1» como audio: %2.</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>Terminando la transcripción…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room no puede escribir en %1: %2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>El ordenador puede entrar en reposo durante esta importación: el sistema no permitió que Kestrel Room lo mantuviera activo.</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>El ordenador puede entrar en reposo durante esta grabación: el sistema no permitió que Kestrel Room lo mantuviera activo.</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>La transcripción ha alcanzado a la grabación.</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>La transcripción va %1 por detrás de la grabación.</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>Transcribiendo el resto de la grabación: quedan %1 de audio.</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>no tiene pista de sonido</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>no es un archivo normal</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>no es un archivo de audio o vídeo</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>su sonido está en un formato que no se puede descodificar</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>la lectura falló</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>no se puede abrir el archivo</translation>
    </message>
</context>
</TS>
