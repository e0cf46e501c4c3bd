<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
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
        <translation>アップデートを確認…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>Kestrel Room を終了</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>View</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>ウインドウ</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>削除を取り消す</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>カット</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>今すぐ削除…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>復元</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>“最近削除した項目”を空にする…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>すべてを選択</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>プレーヤーを非表示</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>プレーヤーを表示</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>ウインドウを閉じる</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Kestrel Room サポート</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>アクセス許可の確認が必要です</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>収録を開始</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>再開</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>読み込む…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>翻訳を改善</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>ブリーフィングの翻訳を改善</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>改善を停止</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>入力ソース</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>破棄</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>規約を確認</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>アクセスを許可…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>この収録をライブラリに残す</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>この収録を“最近削除した項目”に移動</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>改善中…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>このデバイス上でオーディオまたはビデオファイルを書き起こす</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>%1 から収録中 — ソースは待機中にのみ変更できます</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>未保存のセッションを確認</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>ライブセッションを表示</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>今終了しても録音は保持され、残りは次回 Kestrel Room を起動したときに文字起こしされます。</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>文字起こしを続ける</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>Kestrel Room を終了しますか?</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>文字起こしはまだ終わっていません。</translation>
    </message>
</context>
</TS>
