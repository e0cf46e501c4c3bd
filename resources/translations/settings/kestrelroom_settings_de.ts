<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>Sofortstart</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>Hält das Transkriptionsmodell geladen, damit Wörter erscheinen, sobald eine Aufnahme beginnt. Belegt dafür etwa 800 MB mehr Arbeitsspeicher, während die App nichts tut.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>Nach Stille beenden</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>Beendet eine Aufnahme, wenn so lange nichts zu hören war. Pausen zählen nicht mit.</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>Übersetzung anzeigen</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>Zeigt Transkript und Briefing neben einer auf dem Gerät erstellten Übersetzung.</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>Aktualisierungsintervall der Übersetzung</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>Aktualisierungsintervall der Übersetzung: %n Sekunde</numerusform>
            <numerusform>Aktualisierungsintervall der Übersetzung: %n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>Wie oft die neuesten Absätze der Live-Übersetzung während der Aufnahme erneut übersetzt werden. Kürzere Intervalle brauchen mehr Rechenleistung.</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>Erfordert ein Übersetzungsmodul</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>Starten Sie Kestrel Room neu, um mit dem hinzugefügten Sprachpaar zu übersetzen.</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>Sprachen verwalten …</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>Gespeicherte Aufnahmen</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>Der Aufnahmeordner konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>Kein Dateimanager konnte den Aufnahmeordner öffnen.</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>Keine Aufnahmen</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n Aufnahme</numerusform>
            <numerusform>%n Aufnahmen</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Eingangspegel</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>Starte den Test und sprich in normaler Lautstärke: Der Pegel sollte über die Mitte der Anzeige hinausgehen, ohne am Ende hängen zu bleiben. Die Eingangslautstärke stellst du in den Toneinstellungen ein.</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>Mikrofon testen</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>Test beenden</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>Toneinstellungen öffnen</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>Es wurde kein Programm für die Toneinstellungen gefunden. Installiere eines, etwa die PulseAudio-Lautstärkeregelung (pavucontrol), oder nutze die Einstellungen deiner Arbeitsumgebung.</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>Sprachisolierung</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>Richtet Mikrofonaufnahmen auf die Person aus, die dem Mikrofon am nächsten ist. Gleichmäßige Hintergrundgeräusche werden unterdrückt, was auch die gesicherte Aufnahme verändert. Weiter entfernte Stimmen – ein Fernseher, ein Gespräch am anderen Ende des Raums – werden aus dem Transkript herausgefiltert, bleiben in der Aufnahme aber erhalten.</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>Diese Einstellungen gelten nur für die Eingangsquelle „Mikrofon“.</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>Abschnitte</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>Wähle, welche Abschnitte für jeden Aufnahmetyp entworfen werden.</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>Abschnitte für</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>Hinweis in exportierte Dateien aufnehmen</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>Fügt am Ende einer exportierten Datei eine Zeile hinzu, die besagt, dass sie von KI erstellt wurde und mit der Aufnahme abgeglichen werden sollte.</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>PDF-Textgröße</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt (Standard)</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>Größe des Fließtexts in einem exportierten PDF. Überschriften und Abstände passen sich daran an.</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>Exportierte PDFs mit einem Briefing enthalten in ihren Dateiinformationen immer eine Kennzeichnung, die das Briefing als KI-generiert ausweist, wie es die EU-Transparenzregeln verlangen.</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>Keine Audiodaten, Transkripte oder Briefings verlassen dieses Gerät. Das Netzwerk nutzt nur die Suche nach Updates, und nur, wenn du danach fragst; eine Übersetzungssprache, die du hinzufügst, lädt die Paketverwaltung deines Systems herunter.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>Zugriff erlauben</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Erteilt</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>Nicht erteilt</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Eine Berechtigung erfordert deine Aufmerksamkeit</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>Der Schlüssel, der KI-Erklärungen in PDFs signiert, wird geprüft…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>Exportierte PDFs mit einem Briefing tragen eine signierte KI-Erklärung.</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>Es ist kein Signaturschlüssel eingerichtet, daher tragen exportierte PDFs keine signierte KI-Erklärung.</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>Der Signaturschlüssel in %1 kann nicht gelesen werden, daher tragen exportierte PDFs keine signierte KI-Erklärung.</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>Die Schlüsseldatei können andere Benutzer lesen, daher tragen exportierte PDFs keine signierte KI-Erklärung. Mach sie privat mit: chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>Es ist kein veröffentlichter Schlüssel der Version %1 eingerichtet, daher tragen exportierte PDFs keine signierte KI-Erklärung.</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>Der Signaturschlüssel passt nicht zum veröffentlichten Schlüssel der Version %1, daher tragen exportierte PDFs keine signierte KI-Erklärung.</translation>
    </message>
</context>
</TS>
