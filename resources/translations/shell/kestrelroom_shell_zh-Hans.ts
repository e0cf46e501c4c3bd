<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Live</source>
        <translation>实时</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>资料库</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>最近删除</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>转写</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>音频输入</translation>
    </message>
    <message>
        <source>Briefing</source>
        <translation>简报</translation>
    </message>
    <message>
        <source>File Export</source>
        <translation>文件导出</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>隐私</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>System Audio Recording</source>
        <translation>系统音频录制</translation>
    </message>
    <message>
        <source>Captures system audio when System Audio is the selected input source — never your screen.</source>
        <translation>当所选输入源为“系统音频”时录制系统音频——绝不录制你的屏幕。</translation>
    </message>
    <message>
        <source>Records from your microphone when Microphone is the selected input source.</source>
        <translation>当所选输入源为“麦克风”时通过麦克风录音。</translation>
    </message>
</context>
</TS>
