<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>Bienvenue dans Kestrel Room</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>Consultez les Conditions d’utilisation et la Politique de confidentialité.</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>En cliquant sur Accepter, vous acceptez les Conditions d’utilisation et la Politique de confidentialité.</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>Accepter</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Refuser</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Mentions légales</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Conditions d’utilisation</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>Mentions relatives aux tiers</translation>
    </message>
</context>
</TS>
