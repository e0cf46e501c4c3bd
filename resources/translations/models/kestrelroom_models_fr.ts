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
        <source>Run %@ to install it.</source>
        <translation>Exécutez %@ pour l’installer.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@ (« %@ ») dans %@ est incomplet : %@ manquant.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@ (« %@ ») dans %@ est illisible.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@ (« %@ ») dans %@ est illisible : %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@ (« %@ ») n’est pas installé ; il a été cherché dans %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@ (« %@ ») dans %@ n’a pas pu être chargé : %@.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>erreur inconnue</translation>
    </message>
</context>
</TS>
