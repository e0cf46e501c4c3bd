<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room est déjà ouvert. Une seule copie peut enregistrer à la fois.</translation>
    </message>
    <message>
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>L’enregistrement non sauvegardé « %1 » de la dernière session a été conservé.</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>L’enregistrement n’a pas pu démarrer.</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>Enregistrement en cours. Appuyez sur Ctrl+C pour arrêter.</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>« %1 » enregistré.</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>L’enregistrement ne contenait rien et n’a pas été conservé.</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>Cette version n’a pas encore de fenêtre. Lancez « kestrel-room --headless » pour enregistrer depuis la source choisie jusqu’à Ctrl+C.</translation>
    </message>
</context>
</TS>
