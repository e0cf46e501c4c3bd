<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room はすでに実行中です。同時に録音できるのは 1 つだけです。</translation>
    </message>
    <message>
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>セッションのない録音 %1 件を「最近削除した項目」に移動しました。30 日間そこに保管されます。</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>セッションのない録音を「最近削除した項目」に移動しました。30 日間そこに保管されます。</translation>
    </message>
</context>
</TS>
