<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>無法翻譯。可能需要下載該語言對：請在「設定 ▸ 逐字稿」中選擇「管理語言…」。（%1）</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>此電腦無法進行 %1 → %2 翻譯。若要新增該語言對，請在「設定 ▸ 逐字稿」中選擇「管理語言…」。</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>無法優化譯文。請選擇「優化」重試。</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>無法優化簡報的譯文。請選擇「優化」重試。</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>無法執行翻譯程式。</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>翻譯程式未能及時回應。</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>語言模型無法翻譯該文字。</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>翻譯結果為空。</translation>
    </message>
</context>
</TS>
