<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room 已在執行。同一時間只能有一個副本錄音。</translation>
    </message>
    <message>
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>已保留上次執行中未儲存的錄音「%1」。</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>無法開始錄音。</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>正在錄音。按 Ctrl+C 停止。</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>已儲存「%1」。</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>錄音沒有內容，未保留。</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>此版本尚無視窗。執行「kestrel-room --headless」可從所選來源錄音，直到按下 Ctrl+C。</translation>
    </message>
</context>
</TS>
