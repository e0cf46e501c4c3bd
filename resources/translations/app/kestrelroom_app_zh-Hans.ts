<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room 已在运行。同一时间只能有一个副本录音。</translation>
    </message>
    <message>
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>已保留上次运行中未存储的录音“%1”。</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>无法开始录音。</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>正在录音。按 Ctrl+C 停止。</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>已存储“%1”。</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>录音没有内容，未保留。</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>此版本尚无窗口。运行“kestrel-room --headless”可从所选来源录音，直到按下 Ctrl+C。</translation>
    </message>
</context>
</TS>
