<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>Le modèle vocal</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>Le modèle de langage</translation>
    </message>
    <message>
        <source>Run %1 to install it.</source>
        <translation>Exécutez %1 pour l’installer.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1 (« %2 ») dans %3 est incomplet : %4 manquant.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1 (« %2 ») dans %3 est illisible.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1 (« %2 ») dans %3 est illisible : %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1 (« %2 ») n’est pas installé ; il a été cherché dans %3.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1 (« %2 ») dans %3 n’a pas pu être chargé : %4.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>erreur inconnue</translation>
    </message>
</context>
</TS>
