<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>Willkommen bei Kestrel Room</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>Lies die Nutzungsbedingungen und die Datenschutzerklärung.</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>Wenn du auf „Zustimmen“ klickst, akzeptierst du die Nutzungsbedingungen und die Datenschutzerklärung.</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>Zustimmen</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Rechtliches</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>Hinweise zu Drittanbietern</translation>
    </message>
</context>
</TS>
