<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>検索をクリア</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>一致なし</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>前の一致</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>次の一致</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>No section produced content for this recording. Enable more sections for its type in Settings ▸ Briefing, or try a different type.</source>
        <translation>この録音では、どのセクションにも内容が生成されませんでした。設定 ▸ ブリーフィングでこの種類のセクションを増やすか、別の種類をお試しください。</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>考え中…</translation>
    </message>
    <message>
        <source>Divider between the transcript and the briefing</source>
        <translation>文字起こしとブリーフィングの区切り</translation>
    </message>
    <message>
        <source>Drag to share the height between the transcript and the briefing. Double-click to reset.</source>
        <translation>ドラッグして文字起こしとブリーフィングの高さを配分します。ダブルクリックで元に戻します。</translation>
    </message>
</context>
</TS>
