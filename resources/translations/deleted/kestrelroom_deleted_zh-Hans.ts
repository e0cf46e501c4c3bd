<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>立即删除</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>立即删除…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>清空最近删除</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>清空最近删除…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>全部删除</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>将所选会话恢复到资料库</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>永久删除所选会话</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>永久删除“最近删除”中的所有内容</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>最近删除</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>没有最近删除的会话</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>删除的会话会在这里保留 30 天，之后将被永久移除。</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>删除日期</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>剩余天数</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%n 个会话 · 保留 30 天，之后永久删除</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>已选择 %1 个（共 %2 个）· 保留 30 天，之后永久删除</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>确定要永久删除“最近删除”中的所有会话吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>确定要永久删除这 %1 个会话吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>确定要永久删除此会话吗？</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>此操作无法撤销。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>即将</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n 天</numerusform></translation>
    </message>
</context>
</TS>
