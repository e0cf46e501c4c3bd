<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>会议</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>讲座</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>访谈</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>系统音频</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>自动检测</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>正在分析…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1：正在提取…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1：第 %2 部分，共 %3 部分…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1：正在合并 %2 个部分…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>无法撰写简报。请选择“生成”重试。</translation>
    </message>
</context>
</TS>
