<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>清除搜尋</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>沒有相符項目</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>第 %1 個，共 %2 個</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>上一個相符項目</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>下一個相符項目</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>產生</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>拷貝</translation>
    </message>
    <message>
        <source>No section produced content for this recording. Enable more sections for its type in Settings ▸ Briefing, or try a different type.</source>
        <translation>此錄音的所有部分都沒有產生內容。請在「設定 ▸ 簡報」中為此類型啟用更多部分，或嘗試其他類型。</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>正在思考…</translation>
    </message>
    <message>
        <source>Divider between the transcript and the briefing</source>
        <translation>逐字稿與簡報之間的分隔線</translation>
    </message>
    <message>
        <source>Drag to share the height between the transcript and the briefing. Double-click to reset.</source>
        <translation>拖移以分配逐字稿與簡報的高度。按兩下可重置。</translation>
    </message>
</context>
</TS>
