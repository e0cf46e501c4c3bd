<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>復原</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>立即刪除</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>立即刪除…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>清空最近刪除</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>清空最近刪除…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>全部刪除</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>將所選工作階段復原到資料庫</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>永久刪除所選工作階段</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>永久刪除「最近刪除」中的所有內容</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>最近刪除</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>沒有最近刪除的工作階段</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>刪除的工作階段會在這裡保留 30 天，之後將被永久移除。</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>刪除日期</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>長度</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>剩餘天數</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n 個工作階段 · 保留 30 天，之後永久刪除</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>已選擇 %1 個（共 %2 個）· 保留 30 天，之後永久刪除</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>確定要永久刪除「最近刪除」中的所有工作階段嗎？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>確定要永久刪除這 %1 個工作階段嗎？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>確定要永久刪除此工作階段嗎？</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>此操作無法還原。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>即將</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n 天</numerusform></translation>
    </message>
</context>
</TS>
