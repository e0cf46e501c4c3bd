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
        <source>Run %@ to install it.</source>
        <translation>%@ を実行してインストールしてください。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@（「%@」）は %@ にありますが不完全です。%@ がありません。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@（「%@」）は %@ にありますが読み取れません。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@（「%@」）は %@ にありますが読み取れません: %@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@（「%@」）はインストールされていません。探した場所: %@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@（「%@」）を %@ から読み込めませんでした: %@。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>不明なエラー</translation>
    </message>
</context>
</TS>
