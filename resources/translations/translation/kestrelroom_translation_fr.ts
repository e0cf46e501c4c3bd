<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Traduction</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>Affinée</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Brouillon</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>Traduit par le modèle de langage de l’appareil</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>Traduit sur cet ordinateur ; affinez-la pour une traduction plus précise</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>Affiner</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>Arrêter l’affinage et garder la traduction affichée</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Affinage…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>%1 paragraphes affinés sur %2</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>%1 lignes affinées sur %2</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduction…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>La langue entendue dans l’enregistrement</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>Langues de traduction</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>La traduction s’effectue entièrement sur votre appareil. Téléchargez une paire de langues pour l’utiliser.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Vers</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Préparation…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Téléchargement…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Téléchargée</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>Télécharger la paire de langues</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 est traduit par le modèle de langage de l’appareil : il n’y a rien à télécharger.</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>Aucun téléchargement requis</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 est téléchargée.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 n’est pas encore téléchargée.</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 a été installée ; l’état passera à Téléchargée dans un instant.</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>Le système installe %1 ; l’état passera à Téléchargée une fois l’installation terminée.</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 est déjà en cours d’installation ; l’état passera à Téléchargée une fois terminée.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 n’est pas encore téléchargée : l’installation a été annulée.</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>Impossible de télécharger %1. %2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>Aucun installateur de logiciels ne peut ajouter %1. Pour l’ajouter, exécutez « %2 » dans un terminal.</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>Choisissez deux langues différentes.</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>Cet ordinateur ne peut pas traduire %1 → %2.</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>Aucun paquet n’ajoute cette paire de langues.</translation>
    </message>
</context>
</TS>
