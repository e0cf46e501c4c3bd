<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>文字起こし</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>ブリーフィング用モデルが同梱されていません。</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>デバイス上の言語モデルで文字起こし全体を再翻訳します — より正確で、数分かかります</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>デバイス上の言語モデルでブリーフィングを再翻訳します — 数字や書式がより正確で、最大1分かかります</translation>
    </message>
</context>
</TS>
