<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room はすでに実行中です。同時に録音できるのは 1 つだけです。</translation>
    </message>
    <message>
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>前回の未保存の録音「%1」を保持しました。</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>録音を開始できませんでした。</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>録音中です。停止するには Ctrl+C を押してください。</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>「%1」を保存しました。</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>録音に内容がなかったため、保持しませんでした。</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>このビルドにはまだウインドウがありません。「kestrel-room --headless」を実行すると、Ctrl+C を押すまで選択したソースから録音します。</translation>
    </message>
</context>
</TS>
