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
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>%1 enregistrements sans session ont été placés dans Suppressions récentes, où ils restent 30 jours.</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>Un enregistrement sans session a été placé dans Suppressions récentes, où il reste 30 jours.</translation>
    </message>
</context>
</TS>
