<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen …</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>Kestrel Room beenden</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>Löschen widerrufen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einsetzen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Jetzt löschen …</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>„Zuletzt gelöscht“ leeren …</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>Player ausblenden</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>Player einblenden</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Kestrel Room Support</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Eine Berechtigung erfordert deine Aufmerksamkeit</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren …</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>Übersetzung verfeinern</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>Übersetzung der Zusammenfassung verfeinern</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>Verfeinern stoppen</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>Eingangsquelle</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>Bedingungen ansehen</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>Berechtigung erteilen …</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>Diese Aufnahme in der Mediathek behalten</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>Diese Aufnahme nach „Zuletzt gelöscht“ bewegen</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Wird verfeinert …</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>Eine Audio- oder Videodatei auf diesem Gerät transkribieren</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>Aufnahme von %1 – die Quelle kann nur im Ruhezustand geändert werden</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>Nicht gesicherte Sitzung ansehen</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>Live-Sitzung anzeigen</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>Wenn du jetzt beendest, bleibt die Aufnahme erhalten und der Rest wird beim nächsten Start von Kestrel Room transkribiert.</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>Weiter transkribieren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>Kestrel Room beenden?</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>Das Transkript ist noch nicht fertig.</translation>
    </message>
</context>
</TS>
