<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>已导入 %1</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>输入电平</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>百分之%1，峰值百分之%2</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>未在监听</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>需要麦克风访问权限</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>无输入设备</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>输入不可用</translation>
    </message>
</context>
</TS>
