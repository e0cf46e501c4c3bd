<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>Wird importiert…</translation>
    </message>
    <message>
        <source>Wrapping up…</source>
        <translation>Wird abgeschlossen…</translation>
    </message>
    <message>
        <source>Initializing…</source>
        <translation>Wird initialisiert…</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inaktiv</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>Aufnahme läuft…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>Audio wird neu verbunden…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>Audio getrennt</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>Transkription nicht verfügbar – nur Audio wird aufgenommen.</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>Aufnahme konnte nicht gestartet werden. Prüfe, ob Kestrel Room unter Einstellungen ▸ Datenschutz aufnehmen darf, und versuche es erneut.</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>Die Transkription schlägt wiederholt fehl, daher fehlt für einen Teil dieser Aufnahme das Transkript. Das Audio wird weiterhin aufgenommen.</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>Die Transkription ist wiederholt fehlgeschlagen, daher fehlt für einen Teil dieser Aufnahme das Transkript.</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>Die Aufnahme wurde nicht sauber beendet, daher fehlen möglicherweise die letzten Momente.</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>Aufnahme konnte nicht pausiert werden. Versuche es erneut.</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>Aufnahme konnte nicht fortgesetzt werden. Versuche es erneut.</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>Wähle eine Aufnahme zum Transkribieren.</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>Transkribieren</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>Audio und Video</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>Die Aufnahme kann nicht auf den Datenträger geschrieben werden, daher fehlt ein Teil des Audios. Prüfe, ob auf dem Datenträger genug Speicherplatz frei ist.</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>Der Ton ist bei %1 der Aufnahme weggefallen. Kestrel Room versucht es weiter und nimmt in dieselbe Aufnahme weiter auf, sobald der Ton zurück ist.</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>Der Ton ist seit %1 zurück und geht in dieselbe Aufnahme weiter. Die %2, in denen er weg war, sind nicht in der Aufnahme.</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>Der Ton war von %1 bis zum Ende der Aufnahme weg: Diese Zeit ist nicht in der Aufnahme.</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>Diese Aufnahme vom %1 wurde nach %2 unterbrochen. Sichere sie, um sie in der Mediathek zu behalten, oder verwirf sie.</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>Kestrel Room wurde nach %2 dieser Aufnahme vom %1 beendet, bevor das Transkript fertig war. Sichere sie, um sie in der Mediathek zu behalten, oder verwirf sie.</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>Die Aufnahme konnte nicht gesichert werden: In die Mediathek kann nicht geschrieben werden. Prüfe, ob auf dem Datenträger genug Platz frei ist, und sichere sie erneut. Bis dahin bleibt sie hier ungesichert.</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>„%1“ konnte nicht als Audio gelesen werden: %2.</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>Transkript wird fertiggestellt…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room kann nicht in %1 schreiben: %2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>Der Computer kann während dieses Imports in den Ruhezustand wechseln: Das System hat Kestrel Room nicht erlaubt, ihn wach zu halten.</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>Der Computer kann während dieser Aufnahme in den Ruhezustand wechseln: Das System hat Kestrel Room nicht erlaubt, ihn wach zu halten.</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>Das Transkript hat die Aufnahme eingeholt.</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>Das Transkript liegt %1 hinter der Aufnahme.</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>Der Rest der Aufnahme wird transkribiert: noch %1 Audio.</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>sie hat keine Tonspur</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>sie ist keine Audio- oder Videodatei</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>ihr Ton liegt in einem Format vor, das nicht dekodiert werden kann</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>das Lesen ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>die Datei kann nicht geöffnet werden</translation>
    </message>
</context>
</TS>
