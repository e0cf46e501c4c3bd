<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>会话 · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>无法打开资料库。在能够打开之前，新会话将保存为文件。</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>资料库已损坏，已保持原样。在修复之前，新会话将保存为文件。</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>无法将更改保存到资料库。</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>无法将会话保存到资料库。已在 Sessions 文件夹中保留一份副本。</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>无法读取资料库，已保持原样。修复之前，新会话将保存为文件。</translation>
    </message>
</context>
</TS>
