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
        <source>Run %1 to install it.</source>
        <translation>執行 %1 以進行安裝。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1（「%2」）位於 %3，但不完整：缺少 %4。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1（「%2」）位於 %3，但無法讀取。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1（「%2」）位於 %3，但無法讀取：%4。</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1（「%2」）尚未安裝；已搜尋：%3。</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1（「%2」）位於 %3，但無法載入：%4。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知錯誤</translation>
    </message>
</context>
</TS>
