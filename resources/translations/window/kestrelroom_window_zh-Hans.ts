<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>检查更新…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>退出 Kestrel Room</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>View</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>撤销删除</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>立即删除…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>清空“最近删除”…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>隐藏播放器</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>显示播放器</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Kestrel Room 支持</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>有一项权限需要你注意</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>开始捕获</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>导入…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>优化翻译</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>优化简报翻译</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>停止优化</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>输入源</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>丢弃</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>查看条款</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>授予权限…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>将此录音保留在资料库中</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>将此录音移到“最近删除”</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>正在优化…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>在此设备上转写音频或视频文件</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>正在从%1录制 — 只能在空闲时更改来源</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>查看未保存的会话</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>查看实时会话</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>如果现在退出，录音会保留，其余部分将在下次启动 Kestrel Room 时转写。</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>继续转写</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>要退出 Kestrel Room 吗？</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>转写尚未完成。</translation>
    </message>
</context>
</TS>
