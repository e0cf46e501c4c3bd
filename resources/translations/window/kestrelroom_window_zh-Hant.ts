<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>設定…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>檢查更新項目…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>結束 Kestrel Room</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>View</source>
        <translation>顯示方式</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>視窗</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>輔助說明</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>還原刪除</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪下</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>貼上</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>立即刪除…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>復原</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>清空「最近刪除」…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>隱藏播放器</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>顯示播放器</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>關閉視窗</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Kestrel Room 支援</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>有一項權限需要你留意</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>開始擷取</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暫停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>繼續</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>匯入…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>優化翻譯</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>優化簡報翻譯</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>停止優化</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>輸入來源</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>丟棄</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>檢視條款</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>授與權限…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>將此錄音保留在資料庫中</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>將此錄音移到「最近刪除」</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>正在優化…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>在此裝置上轉寫音訊或影片檔案</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>正在從%1錄製 — 只能在閒置時更改來源</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>檢視未儲存的工作階段</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>檢視即時工作階段</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>如果現在結束，錄音會保留，其餘部分將在下次啟動 Kestrel Room 時轉寫。</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>繼續轉寫</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>結束</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>要結束 Kestrel Room 嗎？</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>轉寫尚未完成。</translation>
    </message>
</context>
</TS>
