<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>转写</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>未附带简报模型。</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>使用设备上的语言模型重新翻译整份转写 — 更准确，需要几分钟</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>使用设备上的语言模型重新翻译简报 — 数字和格式更准确，最多需要一分钟</translation>
    </message>
</context>
</TS>
