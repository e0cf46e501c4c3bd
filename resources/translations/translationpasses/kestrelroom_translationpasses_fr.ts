<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>Impossible de traduire. Il faudra peut-être télécharger la paire de langues : choisissez Gérer les langues… dans Réglages ▸ Transcription. (%1)</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>%1 → %2 ne peut pas être traduit sur cet ordinateur. Pour ajouter la paire, choisissez Gérer les langues… dans Réglages ▸ Transcription.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>Impossible d’affiner la traduction. Choisissez Affiner pour réessayer.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>Impossible d’affiner la traduction de la synthèse. Choisissez Affiner pour réessayer.</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>Le programme de traduction n’a pas pu s’exécuter.</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>Le programme de traduction n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>Le modèle de langage n’a pas pu traduire le texte.</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>La traduction est revenue vide.</translation>
    </message>
</context>
</TS>
