<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>Übersetzen nicht möglich. Das Sprachpaar muss eventuell geladen werden: Wähle „Sprachen verwalten …“ unter Einstellungen ▸ Transkription. (%1)</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>%1 → %2 kann auf diesem Computer nicht übersetzt werden. Um das Sprachpaar hinzuzufügen, wähle „Sprachen verwalten …“ unter Einstellungen ▸ Transkription.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>Die Übersetzung konnte nicht verfeinert werden. Wähle „Verfeinern“, um es erneut zu versuchen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>Die Übersetzung des Briefings konnte nicht verfeinert werden. Wähle „Verfeinern“, um es erneut zu versuchen.</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>Das Übersetzungsprogramm konnte nicht ausgeführt werden.</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>Das Übersetzungsprogramm hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>Das Sprachmodell konnte den Text nicht übersetzen.</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>Die Übersetzung war leer.</translation>
    </message>
</context>
</TS>
