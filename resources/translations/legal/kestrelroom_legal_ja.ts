<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>Kestrel Room へようこそ</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>利用規約とプライバシーポリシーをご確認ください。</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>「同意する」をクリックすると、利用規約とプライバシーポリシーに同意したことになります。</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>同意する</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>同意しない</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>法的情報</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>利用規約</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>サードパーティに関する通知</translation>
    </message>
</context>
</TS>
