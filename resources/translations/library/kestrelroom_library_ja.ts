<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>セッション · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>ライブラリを開けませんでした。開けるようになるまで、新しいセッションはファイルとして保存されます。</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>ライブラリが破損しているため、変更せずにそのままにしました。修復されるまで、新しいセッションはファイルとして保存されます。</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>変更をライブラリに保存できませんでした。</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>セッションをライブラリに保存できませんでした。コピーを Sessions フォルダに保存しました。</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>ライブラリを読み込めないため、そのままにしてあります。修復されるまで、新しいセッションはファイルとして保存されます。</translation>
    </message>
</context>
</TS>
