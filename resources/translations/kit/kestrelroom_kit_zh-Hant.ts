<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>已匯入 %1</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>輸入音量</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>百分之%1，峰值百分之%2</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>未在聆聽</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>需要麥克風取用權限</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>沒有輸入裝置</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>無法使用輸入</translation>
    </message>
</context>
</TS>
