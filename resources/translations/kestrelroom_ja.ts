<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>会議</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>講義</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>インタビュー</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>システムオーディオ</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>マイク</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>自動検出</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>分析中…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1：抽出中…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1：パート %2/%3…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1：%2 個のパートを統合中…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>ブリーフィングを作成できませんでした。もう一度試すには「生成」を選択してください。</translation>
    </message>
</context>
</TS>
