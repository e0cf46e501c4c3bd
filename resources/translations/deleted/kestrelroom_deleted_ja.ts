<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>復元</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>今すぐ削除</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>今すぐ削除…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>最近削除した項目を空にする</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>最近削除した項目を空にする…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>すべて削除</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>選択したセッションをライブラリに戻します</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>選択したセッションを完全に削除します</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>最近削除した項目をすべて完全に削除します</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>最近削除した項目</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>最近削除したセッションはありません</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>削除したセッションはここに30日間保管され、その後完全に削除されます。</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>削除日</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>長さ</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>残り日数</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n 件のセッション · 30日間保管された後、完全に削除されます</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>%2 件中 %1 件を選択 · 30日間保管された後、完全に削除されます</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>最近削除した項目のすべてのセッションを完全に削除してもよろしいですか？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>これらの %1 件のセッションを完全に削除してもよろしいですか？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>このセッションを完全に削除してもよろしいですか？</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>この操作は取り消せません。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>まもなく</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n 日</numerusform></translation>
    </message>
</context>
</TS>
