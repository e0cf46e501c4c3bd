<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Live</source>
        <translation>即時</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>資料庫</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>最近刪除</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>轉寫</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>音訊輸入</translation>
    </message>
    <message>
        <source>Briefing</source>
        <translation>簡報</translation>
    </message>
    <message>
        <source>File Export</source>
        <translation>檔案輸出</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>隱私權</translation>
    </message>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>System Audio Recording</source>
        <translation>系統音訊錄製</translation>
    </message>
    <message>
        <source>Captures system audio when System Audio is the selected input source — never your screen.</source>
        <translation>當所選輸入來源為「系統音訊」時錄製系統音訊——絕不錄製你的螢幕。</translation>
    </message>
    <message>
        <source>Records from your microphone when Microphone is the selected input source.</source>
        <translation>當所選輸入來源為「麥克風」時透過麥克風錄音。</translation>
    </message>
</context>
</TS>
