<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>輸出</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>將此工作階段儲存為 Markdown、純文字或 PDF，或拷貝其文字</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>包含簡報</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>包含逐字稿</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>包含翻譯</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>純文字…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>拷貝文字</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Kestrel Room 工作階段</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>無法儲存輸出的檔案</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>無法寫入 PDF。</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>PDF 已儲存，但無法寫入其文件資訊。</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>頁面是正確的。再次輸出將產生完整的檔案。</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>PDF 已儲存，但不含簽署的 AI 聲明：未設定簽署密鑰。</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>無法寫入檔案。</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>另一個輸出仍在寫入此檔案。</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>請檢查你是否可以寫入此檔案夾，或選擇其他檔案夾。</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>請釋放磁碟空間，或選擇其他位置。</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>請等待其完成，或選擇其他名稱。</translation>
    </message>
</context>
</TS>
