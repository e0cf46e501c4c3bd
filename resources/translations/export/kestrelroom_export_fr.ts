<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>Enregistrer cette séance en Markdown, en texte brut ou en PDF, ou copier son texte</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>Inclure le briefing</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>Inclure la transcription</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>Inclure la traduction</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>Texte brut…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>Copier le texte</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Séance Kestrel Room</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>Impossible d’enregistrer l’exportation</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>Impossible d’écrire le PDF.</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>Le PDF a été enregistré, mais ses informations de document n’ont pas pu être écrites.</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>Les pages sont correctes. Exporter à nouveau produira un fichier complet.</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>Le PDF a été enregistré sans la déclaration d’IA signée : aucune clé de signature n’est configurée.</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>Impossible d’écrire le fichier.</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>Une autre exportation écrit encore ce fichier.</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>Vérifiez que vous pouvez écrire dans ce dossier, ou choisissez-en un autre.</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>Libérez de l’espace sur le disque, ou choisissez un autre emplacement.</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>Attendez qu’elle soit terminée, ou choisissez un autre nom.</translation>
    </message>
</context>
</TS>
