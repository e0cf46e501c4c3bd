<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>書き出す</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>このセッションを Markdown、プレーンテキスト、PDF で保存するか、テキストをコピーします</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>ブリーフィングを含める</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>文字起こしを含める</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>翻訳を含める</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>プレーンテキスト…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>テキストをコピー</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Kestrel Room セッション</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>書き出したファイルを保存できませんでした</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>PDF を書き込めませんでした。</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>PDF は保存されましたが、書類情報を書き込めませんでした。</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>ページは正しく保存されています。もう一度書き出すと完全なファイルが作成されます。</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>PDF は署名付き AI 表示なしで保存されました: 署名鍵が設定されていません。</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>ファイルを書き込めませんでした。</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>別の書き出しがまだこのファイルに書き込んでいます。</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>このフォルダに書き込めるか確認するか、別のフォルダを選択してください。</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>ディスクの空き領域を増やすか、別の場所を選択してください。</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>完了するまで待つか、別の名前を選択してください。</translation>
    </message>
</context>
</TS>
