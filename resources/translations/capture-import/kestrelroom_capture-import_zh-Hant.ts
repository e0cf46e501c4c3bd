<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>檔案提前結束：已匯入 %1 秒，共 %2 秒。</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>檔案提前結束：已匯入 %1 秒。</translation>
    </message>
</context>
</TS>
