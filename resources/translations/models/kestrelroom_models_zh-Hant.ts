<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>語音辨識模型</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>語言模型</translation>
    </message>
    <message>
        <source>Run %@ to install it.</source>
        <translation>執行 %@ 以進行安裝。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@（「%@」）位於 %@，但不完整：缺少 %@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@（「%@」）位於 %@，但無法讀取。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@（「%@」）位於 %@，但無法讀取：%@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@（「%@」）尚未安裝；已搜尋：%@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@（「%@」）位於 %@，但無法載入：%@。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知錯誤</translation>
    </message>
</context>
</TS>
