<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>セッションがありません</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>録音は保存するとここに表示されます。</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>タイトル</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>プレーヤー</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>セッションを選択してください</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>このセッションには再生できる録音がありません</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>プレーヤーを隠す</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>プレーヤーを表示</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>このセッションを最近削除した項目に移動</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>選択した %n 件のセッションを最近削除した項目に移動</numerusform></translation>
    </message>
</context>
</TS>
