<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>Kestrel Room에 오신 것을 환영합니다</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>이용 약관과 개인정보 처리방침을 검토하십시오.</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>동의를 클릭하면 이용 약관과 개인정보 처리방침에 동의하게 됩니다.</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>동의</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>거부</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>법률 정보</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>이용 약관</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>개인정보 처리방침</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>타사 고지 사항</translation>
    </message>
</context>
</TS>
