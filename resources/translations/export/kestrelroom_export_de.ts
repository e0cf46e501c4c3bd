<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>Diese Sitzung als Markdown, reinen Text oder PDF sichern oder ihren Text kopieren</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>Briefing einbeziehen</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>Transkript einbeziehen</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>Übersetzung einbeziehen</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown …</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>Reiner Text …</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF …</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>Text kopieren</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Kestrel Room-Sitzung</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>Der Export konnte nicht gesichert werden</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>Das PDF konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>Das PDF wurde gesichert, aber seine Dokumentinformationen konnten nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>Die Seiten sind korrekt. Ein erneuter Export erzeugt eine vollständige Datei.</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>Das PDF wurde ohne die signierte KI-Erklärung gesichert: Es ist kein Signaturschlüssel eingerichtet.</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>Die Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>Ein anderer Export schreibt noch in diese Datei.</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>Prüfe, ob du in diesen Ordner schreiben darfst, oder wähle einen anderen.</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>Gib Speicherplatz auf dem Datenträger frei oder wähle einen anderen Ort.</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>Warte, bis er fertig ist, oder wähle einen anderen Namen.</translation>
    </message>
</context>
</TS>
