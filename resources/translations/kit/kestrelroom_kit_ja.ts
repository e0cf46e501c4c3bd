<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>%1 読み込み済み</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>入力レベル</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>%1 パーセント、ピーク %2 パーセント</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>聞き取りしていません</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>マイクへのアクセスが必要です</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>入力デバイスがありません</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>入力を使用できません</translation>
    </message>
</context>
</TS>
