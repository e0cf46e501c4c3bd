<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>翻訳できませんでした。言語ペアのダウンロードが必要な可能性があります：「設定」▸「文字起こし」で「言語を管理…」を選択してください。（%1）</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>%1 → %2 はこのコンピュータでは翻訳できません。言語ペアを追加するには、「設定」▸「文字起こし」で「言語を管理…」を選択してください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>翻訳を改善できませんでした。もう一度試すには「改善」を選択してください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>ブリーフィングの翻訳を改善できませんでした。もう一度試すには「改善」を選択してください。</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>翻訳プログラムを実行できませんでした。</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>翻訳プログラムが時間内に応答しませんでした。</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>言語モデルがテキストを翻訳できませんでした。</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>翻訳結果が空でした。</translation>
    </message>
</context>
</TS>
