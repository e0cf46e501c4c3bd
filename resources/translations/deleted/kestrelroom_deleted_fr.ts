<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>Supprimer maintenant</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Supprimer maintenant…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>Vider Suppressions récentes</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>Vider Suppressions récentes…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Tout supprimer</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>Restaurer les sessions sélectionnées dans la bibliothèque</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>Supprimer définitivement les sessions sélectionnées</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>Supprimer définitivement tout le contenu de Suppressions récentes</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Suppressions récentes</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>Aucune session supprimée récemment</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>Les sessions supprimées restent ici 30 jours, puis sont supprimées définitivement.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>Date de suppression</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>Jours restants</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n session · Conservée 30 jours, puis supprimée définitivement</numerusform><numerusform>%n sessions · Conservées 30 jours, puis supprimées définitivement</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>%1 sur %2 sélectionnées · Conservées 30 jours, puis supprimées définitivement</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>Voulez-vous vraiment supprimer définitivement toutes les sessions de Suppressions récentes ?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>Voulez-vous vraiment supprimer définitivement ces %1 sessions ?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>Voulez-vous vraiment supprimer définitivement cette session ?</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>Cette action est irréversible.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>Bientôt</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n jour</numerusform><numerusform>%n jours</numerusform></translation>
    </message>
</context>
</TS>
