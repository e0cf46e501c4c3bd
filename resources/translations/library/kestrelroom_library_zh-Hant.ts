<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>工作階段 · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>無法打開資料庫。在能夠打開之前，新的工作階段會儲存為檔案。</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>資料庫已損壞，已保持原樣。在修復之前，新的工作階段會儲存為檔案。</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>無法將變更儲存到資料庫。</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>無法將工作階段儲存到資料庫。已在 Sessions 檔案夾中保留一份副本。</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>無法讀取資料庫，已保持原樣。修復之前，新工作階段將儲存為檔案。</translation>
    </message>
</context>
</TS>
