<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>没有会话</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>录音保存后会显示在这里。</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>播放器</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>选择一个会话</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>此会话没有可播放的录音</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>隐藏播放器</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>显示播放器</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>将此会话移到“最近删除”</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>将所选的 %n 个会话移到“最近删除”</numerusform></translation>
    </message>
</context>
</TS>
