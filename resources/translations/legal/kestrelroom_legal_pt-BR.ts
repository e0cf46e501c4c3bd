<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>Boas-vindas ao Kestrel Room</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>Leia os Termos de Uso e a Política de Privacidade.</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>Ao clicar em Concordar, você aceita os Termos de Uso e a Política de Privacidade.</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>Concordar</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Recusar</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Informações Legais</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Termos de Uso</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de Privacidade</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>Avisos de Terceiros</translation>
    </message>
</context>
</TS>
