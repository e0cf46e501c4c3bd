<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>Te damos la bienvenida a Kestrel Room</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>Revisa las Condiciones de uso y la Política de privacidad.</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>Al hacer clic en Aceptar, aceptas las Condiciones de uso y la Política de privacidad.</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Rechazar</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Información legal</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Condiciones de uso</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>Avisos de terceros</translation>
    </message>
</context>
</TS>
