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
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>%1 個沒有工作階段的錄音已移到「最近刪除」，將在那裡保留 30 天。</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>一個沒有工作階段的錄音已移到「最近刪除」，將在那裡保留 30 天。</translation>
    </message>
</context>
</TS>
