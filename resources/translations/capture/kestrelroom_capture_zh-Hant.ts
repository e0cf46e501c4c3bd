<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>已暫停</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>正在匯入…</translation>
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
        <translation>閒置</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>正在錄製…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>正在重新連接音訊…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>音訊已中斷</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>無法使用轉寫——僅錄製音訊。</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>無法開始錄製。請在「設定」▸「隱私權」中確認 Kestrel Room 已獲准錄製，然後再試一次。</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>轉寫持續失敗，因此此錄音的部分內容沒有轉寫文字。音訊仍在錄製。</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>轉寫持續失敗，因此此錄音的部分內容沒有轉寫文字。</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>錄製未能正常停止，因此最後片刻可能遺失。</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>無法暫停錄製。請再試一次。</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>無法繼續錄製。請再試一次。</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>選擇要轉寫的錄音。</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>轉寫</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>音訊和影片</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>無法將錄音寫入磁碟，因此部分音訊遺失。請檢查磁碟是否有可用空間。</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>錄音進行到 %1 時聲音中斷。Kestrel Room 會繼續嘗試，聲音一恢復就接著錄進同一段錄音。</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>聲音自 %1 起已恢復，並繼續錄進同一段錄音。聲音中斷的 %2 不在錄音中。</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>從 %1 到錄音結束，聲音一直中斷：這段時間不在錄音中。</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>這段開始於 %1 的錄音在 %2 時被中斷。儲存它以留在資料庫中，或將其丟棄。</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>這段開始於 %1 的錄音在 %2 時結束了 Kestrel Room，當時轉寫尚未完成。儲存它以留在資料庫中，或將其丟棄。</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>無法儲存錄音：無法寫入資料庫。請檢查磁碟是否有可用空間，然後再次儲存。在此之前，它會以未儲存狀態留在這裡。</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>無法將「%1」讀取為音訊：%2。</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>正在完成轉寫…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room 無法寫入 %1：%2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>匯入期間電腦可能會進入睡眠：系統不允許 Kestrel Room 使其保持喚醒。</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>錄音期間電腦可能會進入睡眠：系統不允許 Kestrel Room 使其保持喚醒。</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>轉寫已趕上錄音。</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>轉寫落後錄音 %1。</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>正在轉寫錄音的其餘部分：還剩 %1 音訊。</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>它沒有音軌</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是一般檔案</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>它不是音訊或影片檔案</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>其聲音格式無法解碼</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>讀取失敗</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>無法開啟該檔案</translation>
    </message>
</context>
</TS>
