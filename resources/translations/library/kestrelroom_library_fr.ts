<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>Session · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>Impossible d’ouvrir la bibliothèque. Les nouvelles sessions sont enregistrées sous forme de fichiers en attendant.</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>La bibliothèque est endommagée et n’a pas été modifiée. Les nouvelles sessions sont enregistrées sous forme de fichiers jusqu’à sa réparation.</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>Impossible d’enregistrer une modification dans la bibliothèque.</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>Impossible d’enregistrer une session dans la bibliothèque. Une copie a été conservée dans le dossier Sessions.</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>La bibliothèque ne peut pas être lue et a été laissée telle quelle. Les nouvelles sessions sont enregistrées dans des fichiers jusqu’à sa réparation.</translation>
    </message>
</context>
</TS>
