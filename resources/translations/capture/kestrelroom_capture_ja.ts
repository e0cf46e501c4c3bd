<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>一時停止中</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>読み込み中…</translation>
    </message>
    <message>
        <source>Wrapping up…</source>
        <translation>仕上げ中…</translation>
    </message>
    <message>
        <source>Initializing…</source>
        <translation>初期化中…</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>待機中</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>録音中…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>オーディオを再接続中…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>オーディオが切断されました</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>文字起こしを利用できません — 音声のみを録音しています。</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>録音を開始できませんでした。「設定」▸「プライバシー」で Kestrel Room に録音が許可されていることを確認してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>文字起こしの失敗が続いているため、この録音の一部には文字起こしがありません。音声の録音は続いています。</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>文字起こしの失敗が続いたため、この録音の一部には文字起こしがありません。</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>録音が正常に停止しなかったため、最後の部分が欠けている可能性があります。</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>録音を一時停止できませんでした。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>録音を再開できませんでした。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>文字起こしする録音を選択してください。</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>文字起こし</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>オーディオとビデオ</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>録音をディスクに書き込めないため、音声の一部が欠けています。ディスクに空き容量があるか確認してください。</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>録音の %1 の時点で音声が途切れました。Kestrel Room は再接続を続け、音声が戻りしだい同じ録音に続けて記録します。</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>音声は %1 から戻り、同じ録音に続けて記録されています。音声が途切れていた %2 は録音に含まれていません。</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>%1 から録音の終わりまで音声が途切れていました。その間は録音に含まれていません。</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>%1 からのこの録音は %2 の時点で中断されました。ライブラリに残すには保存し、不要なら破棄してください。</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>%1 からのこの録音は、文字起こしが終わる前に %2 の時点で Kestrel Room が終了されました。ライブラリに残すには保存し、不要なら破棄してください。</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>録音を保存できませんでした。ライブラリに書き込めません。ディスクの空き容量を確認してから、もう一度保存してください。それまでは未保存のままここに残ります。</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>「%1」を音声として読み込めませんでした: %2。</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>文字起こしを仕上げています…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room は %1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>この読み込み中にコンピュータがスリープする可能性があります: システムが Kestrel Room によるスリープ防止を許可しませんでした。</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>この録音中にコンピュータがスリープする可能性があります: システムが Kestrel Room によるスリープ防止を許可しませんでした。</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>文字起こしが録音に追いつきました。</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>文字起こしは録音より %1 遅れています。</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>録音の残りを文字起こししています: 残りの音声 %1。</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>音声トラックがありません</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>オーディオまたはビデオファイルではありません</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>音声がデコードできない形式です</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>読み込みに失敗しました</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>ファイルを開けません</translation>
    </message>
</context>
</TS>
