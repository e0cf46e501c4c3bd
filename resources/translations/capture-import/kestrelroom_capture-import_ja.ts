<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>ファイルが途中で終わっています。%2 秒のうち %1 秒を読み込みました。</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>ファイルが途中で終わっています。%1 秒を読み込みました。</translation>
    </message>
</context>
</TS>
