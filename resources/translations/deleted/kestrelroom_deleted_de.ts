<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>Jetzt löschen</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>Jetzt löschen…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>„Zuletzt gelöscht“ leeren</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>„Zuletzt gelöscht“ leeren…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Alle löschen</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>Die ausgewählten Sitzungen in die Mediathek zurücklegen</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>Die ausgewählten Sitzungen endgültig löschen</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>Alles in „Zuletzt gelöscht“ endgültig löschen</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>Zuletzt gelöscht</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>Keine zuletzt gelöschten Sitzungen</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>Gelöschte Sitzungen bleiben 30 Tage hier und werden dann endgültig entfernt.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>Gelöscht am</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>Verbleibende Tage</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n Sitzung · 30 Tage aufbewahrt, dann endgültig gelöscht</numerusform><numerusform>%n Sitzungen · 30 Tage aufbewahrt, dann endgültig gelöscht</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>%1 von %2 ausgewählt · 30 Tage aufbewahrt, dann endgültig gelöscht</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>Möchtest du wirklich alle Sitzungen in „Zuletzt gelöscht“ endgültig löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>Möchtest du diese %1 Sitzungen wirklich endgültig löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>Möchtest du diese Sitzung wirklich endgültig löschen?</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>Diese Aktion kann nicht widerrufen werden.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>Bald</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n Tag</numerusform><numerusform>%n Tage</numerusform></translation>
    </message>
</context>
</TS>
