<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>轉寫</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>未隨附簡報模型。</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>使用裝置上的語言模型重新翻譯整份轉寫 — 更準確，需要幾分鐘</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>使用裝置上的語言模型重新翻譯簡報 — 數字與格式更準確，最多需要一分鐘</translation>
    </message>
</context>
</TS>
