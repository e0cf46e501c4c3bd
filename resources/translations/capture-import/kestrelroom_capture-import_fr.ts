<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>Le fichier s’est terminé plus tôt que prévu : %1 s importées sur %2 s.</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>Le fichier s’est terminé plus tôt que prévu : %1 s importées.</translation>
    </message>
</context>
</TS>
