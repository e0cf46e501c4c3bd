<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Welcome to Kestrel Room</source>
        <translation>欢迎使用 Kestrel Room</translation>
    </message>
    <message>
        <source>Review the Terms of Use and Privacy Policy.</source>
        <translation>请阅读使用条款和隐私政策。</translation>
    </message>
    <message>
        <source>By clicking Agree, you accept the Terms of Use and Privacy Policy.</source>
        <translation>点击“同意”即表示你接受使用条款和隐私政策。</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>同意</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>法律信息</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>使用条款</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>Third-Party Notices</source>
        <translation>第三方声明</translation>
    </message>
</context>
</TS>
