<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>會議</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>講座</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>訪談</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>系統音訊</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麥克風</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>自動偵測</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>正在分析…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1：正在擷取…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1：第 %2 部分，共 %3 部分…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1：正在合併 %2 個部分…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>無法撰寫簡報。請選擇「產生」重試。</translation>
    </message>
</context>
</TS>
