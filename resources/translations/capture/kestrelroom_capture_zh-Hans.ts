<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>正在导入…</translation>
    </message>
    <message>
        <source>Wrapping up…</source>
        <translation>正在收尾…</translation>
    </message>
    <message>
        <source>Initializing…</source>
        <translation>正在初始化…</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>正在录制…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>正在重新连接音频…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>音频已断开</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>转写不可用——仅录制音频。</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>无法开始录制。请在“设置”▸“隐私”中确认 Kestrel Room 已获准录制，然后重试。</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>转写一直失败，因此此录音的部分内容没有转写文本。音频仍在录制。</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>转写一直失败，因此此录音的部分内容没有转写文本。</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>录制未能正常停止，因此最后片刻可能缺失。</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>无法暂停录制。请重试。</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>无法继续录制。请重试。</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>选择要转写的录音。</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>转写</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>音频和视频</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>无法将录音写入磁盘，因此部分音频缺失。请检查磁盘是否有可用空间。</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>录音进行到 %1 时声音中断。Kestrel Room 会继续尝试，声音一恢复就接着录入同一段录音。</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>声音自 %1 起已恢复，并继续录入同一段录音。声音中断的 %2 不在录音中。</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>从 %1 到录音结束，声音一直中断：这段时间不在录音中。</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>这段开始于 %1 的录音在 %2 时被中断。保存它以留在资料库中，或将其丢弃。</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>这段开始于 %1 的录音在 %2 时退出了 Kestrel Room，当时转写尚未完成。保存它以留在资料库中，或将其丢弃。</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>无法保存录音：无法写入资料库。请检查磁盘是否有可用空间，然后再次保存。在此之前，它会以未保存状态留在这里。</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>无法将“%1”读取为音频：%2。</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>正在完成转写…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room 无法写入 %1：%2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>导入期间电脑可能会进入睡眠：系统不允许 Kestrel Room 使其保持唤醒。</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>录音期间电脑可能会进入睡眠：系统不允许 Kestrel Room 使其保持唤醒。</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>转写已赶上录音。</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>转写落后录音 %1。</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>正在转写录音的其余部分：还剩 %1 音频。</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>它没有音轨</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>它不是音频或视频文件</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>其声音格式无法解码</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>读取失败</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>无法打开该文件</translation>
    </message>
</context>
</TS>
