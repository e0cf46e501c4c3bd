<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>无法翻译。可能需要下载该语言对：请在“设置 ▸ 转写”中选择“管理语言…”。（%1）</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>此电脑无法进行 %1 → %2 翻译。要添加该语言对，请在“设置 ▸ 转写”中选择“管理语言…”。</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>无法优化译文。请选择“优化”重试。</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>无法优化简报的译文。请选择“优化”重试。</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>无法运行翻译程序。</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>翻译程序未能及时响应。</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>语言模型无法翻译该文本。</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>翻译结果为空。</translation>
    </message>
</context>
</TS>
