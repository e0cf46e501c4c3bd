<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>Importation…</translation>
    </message>
    <message>
        <source>Wrapping up…</source>
        <translation>Finalisation…</translation>
    </message>
    <message>
        <source>Initializing…</source>
        <translation>Initialisation…</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inactif</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>Enregistrement…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>Reconnexion audio…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>Audio déconnecté</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>Transcription indisponible — enregistrement de l’audio uniquement.</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>Impossible de démarrer l’enregistrement. Vérifiez que Kestrel Room est autorisé à enregistrer dans Réglages ▸ Confidentialité, puis réessayez.</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>La transcription échoue sans cesse : une partie de cet enregistrement n’a pas de transcription. L’audio continue d’être enregistré.</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>La transcription a échoué sans cesse : une partie de cet enregistrement n’a pas de transcription.</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>L’enregistrement ne s’est pas arrêté correctement : ses derniers instants peuvent manquer.</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>Impossible de mettre l’enregistrement en pause. Réessayez.</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>Impossible de reprendre l’enregistrement. Réessayez.</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>Choisissez un enregistrement à transcrire.</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>Transcrire</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>Audio et vidéo</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>Impossible d’écrire l’enregistrement sur le disque : une partie de son audio manque. Vérifiez qu’il reste de l’espace libre sur le disque.</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>Le son a disparu à %1 de l’enregistrement. Kestrel Room continue d’essayer et reprend l’enregistrement dans le même fichier dès que le son revient.</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>Le son est revenu à %1 et continue dans le même enregistrement. Les %2 pendant lesquelles il manquait ne sont pas dans l’enregistrement.</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>Le son a manqué de %1 jusqu’à la fin de l’enregistrement : ce temps n’est pas dans l’enregistrement.</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>Cet enregistrement du %1 a été interrompu après %2. Enregistrez-le pour le garder dans la bibliothèque, ou supprimez-le.</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>Kestrel Room a été quitté après %2 de cet enregistrement du %1, avant la fin de la transcription. Enregistrez-le pour le garder dans la bibliothèque, ou supprimez-le.</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>L’enregistrement n’a pas pu être sauvegardé : la bibliothèque ne peut pas être écrite. Vérifiez qu’il reste de l’espace sur le disque, puis enregistrez de nouveau. D’ici là, il reste ici non enregistré.</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>Impossible de lire « %1 » comme audio : %2.</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>Finalisation de la transcription…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room ne peut pas écrire dans %1 : %2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>L’ordinateur peut se mettre en veille pendant cette importation : le système n’a pas permis à Kestrel Room de le garder éveillé.</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>L’ordinateur peut se mettre en veille pendant cet enregistrement : le système n’a pas permis à Kestrel Room de le garder éveillé.</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>La transcription a rattrapé l’enregistrement.</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>La transcription a %1 de retard sur l’enregistrement.</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>Transcription du reste de l’enregistrement : il reste %1 d’audio.</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>il n’a pas de piste son</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ce n’est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>ce n’est pas un fichier audio ou vidéo</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>son audio est dans un format qui ne peut pas être décodé</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>la lecture a échoué</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>le fichier ne peut pas être ouvert</translation>
    </message>
</context>
</TS>
