<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>沒有工作階段</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>錄音儲存後會顯示在這裡。</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重新命名</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>播放器</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>選取一個工作階段</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>此工作階段沒有可播放的錄音</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>隱藏播放器</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>顯示播放器</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>將此工作階段移到「最近刪除」</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>將所選的 %n 個工作階段移到「最近刪除」</numerusform></translation>
    </message>
</context>
</TS>
