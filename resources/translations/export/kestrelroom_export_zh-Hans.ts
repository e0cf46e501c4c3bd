<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>将此会话存储为 Markdown、纯文本或 PDF，或拷贝其文本</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>包括简报</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>包括转写稿</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>包括翻译</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>纯文本…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>拷贝文本</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Kestrel Room 会话</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>无法存储导出的文件</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>无法写入 PDF。</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>PDF 已存储，但无法写入其文稿信息。</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>页面是正确的。再次导出将生成完整的文件。</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>PDF 已存储，但不含签名的 AI 声明：未配置签名密钥。</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>无法写入文件。</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>另一个导出仍在写入此文件。</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>请检查你是否可以写入此文件夹，或选取其他文件夹。</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>请释放磁盘空间，或选取其他位置。</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>请等待其完成，或选取其他名称。</translation>
    </message>
</context>
</TS>
