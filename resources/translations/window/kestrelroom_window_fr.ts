<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Réglages…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>Quitter Kestrel Room</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Édition</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Présentation</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenêtre</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>Annuler la suppression</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Supprimer maintenant…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>Vider Suppressions récentes…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>Masquer le lecteur</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>Afficher le lecteur</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>Fermer la fenêtre</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Assistance Kestrel Room</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Une autorisation requiert votre attention</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>Démarrer la capture</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importer…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>Affiner la traduction</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>Affiner la traduction du résumé</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>Arrêter l’affinage</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>Source d’entrée</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>Consulter les conditions</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>Accorder l’autorisation…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>Conserver cet enregistrement dans la bibliothèque</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>Placer cet enregistrement dans Suppressions récentes</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Affinage…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>Transcrire un fichier audio ou vidéo sur cet appareil</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>Enregistrement depuis %1 — la source ne peut être modifiée qu’à l’arrêt</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>Consulter la session non enregistrée</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>Afficher la session en direct</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>Si vous quittez maintenant, l’enregistrement est conservé et le reste sera transcrit au prochain démarrage de Kestrel Room.</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>Continuer la transcription</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>Quitter Kestrel Room ?</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>La transcription n’est pas encore terminée.</translation>
    </message>
</context>
</TS>
