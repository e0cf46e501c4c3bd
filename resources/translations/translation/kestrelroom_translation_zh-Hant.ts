<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>譯文</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>已優化</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>草稿</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>由裝置上的語言模型翻譯</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>在此電腦上翻譯；優化可獲得更準確的譯文</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>優化</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>停止優化並保留目前顯示的譯文</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>正在優化…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>已優化 %1/%2 個段落</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>已優化 %1/%2 行</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>正在翻譯…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>錄音中聽到的語言</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>翻譯語言</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>翻譯完全在你的裝置上進行。下載語言組合即可使用。</translation>
    </message>
    <message>
        <source>From</source>
        <translation>從</translation>
    </message>
    <message>
        <source>To</source>
        <translation>到</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>正在準備…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>正在下載…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>已下載</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>下載語言組合</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 由裝置上的語言模型翻譯，無需下載任何內容。</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>無需下載</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 已下載。</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 尚未下載。</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 已安裝，稍後此處會變為「已下載」。</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>系統正在安裝 %1，完成後此處會變為「已下載」。</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 已在安裝中，完成後此處會變為「已下載」。</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 尚未下載：安裝已取消。</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>無法下載 %1。%2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>沒有可加入 %1 的軟體安裝程式。若要加入，請在終端機中執行「%2」。</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>請選擇兩種不同的語言。</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>此電腦無法將%1翻譯為%2。</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>沒有可加入此語言組合的套件。</translation>
    </message>
</context>
</TS>
