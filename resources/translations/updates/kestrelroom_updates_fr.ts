<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>Impossible de rechercher les mises à jour. %1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>Impossible de rechercher les mises à jour. Le serveur de mises à jour a rencontré un problème (erreur %1). Réessayez plus tard.</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>Impossible de rechercher les mises à jour. La liste des versions n’a pas pu être lue. Réessayez plus tard.</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>La recherche de mises à jour n’est pas encore disponible dans cette version. Téléchargez la dernière version sur le site web de Kestrel Room.</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>La requête a expiré.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Vérification…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>Kestrel Room est à jour.</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>La version %1 est disponible.</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Mises à jour</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>Cette version</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Rechercher les mises à jour</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>Ouvrir la page de téléchargement</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>Télécharger %1</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>Kestrel Room ne recherche des mises à jour que lorsque vous le demandez et n’installe rien lui-même. La vérification n’envoie rien vous concernant ni concernant cet appareil.</translation>
    </message>
</context>
</TS>
