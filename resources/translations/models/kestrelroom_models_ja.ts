<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>音声認識モデル</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>言語モデル</translation>
    </message>
    <message>
        <source>Run %1 to install it.</source>
        <translation>%1 を実行してインストールしてください。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1（「%2」）は %3 にありますが不完全です。%4 がありません。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1（「%2」）は %3 にありますが読み取れません。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1（「%2」）は %3 にありますが読み取れません: %4。</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1（「%2」）はインストールされていません。探した場所: %3。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1（「%2」）を %3 から読み込めませんでした: %4。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>不明なエラー</translation>
    </message>
</context>
</TS>
