<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>译文</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>已优化</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>草稿</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>由设备上的语言模型翻译</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>在此电脑上翻译；优化可获得更准确的译文</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>优化</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>停止优化并保留当前显示的译文</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>正在优化…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>已优化 %1/%2 个段落</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>已优化 %1/%2 行</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>正在翻译…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>录音中听到的语言</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>翻译语言</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>翻译完全在你的设备上进行。下载语言对即可使用。</translation>
    </message>
    <message>
        <source>From</source>
        <translation>从</translation>
    </message>
    <message>
        <source>To</source>
        <translation>到</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>正在准备…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>正在下载…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>下载语言对</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 由设备上的语言模型翻译，无需下载任何内容。</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>无需下载</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 已下载。</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 尚未下载。</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 已安装，稍后此处会变为“已下载”。</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>系统正在安装 %1，完成后此处会变为“已下载”。</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 已在安装中，完成后此处会变为“已下载”。</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 尚未下载：安装已取消。</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>无法下载 %1。%2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>没有可添加 %1 的软件安装程序。要添加，请在终端中运行“%2”。</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>请选择两种不同的语言。</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>此电脑无法将%1翻译为%2。</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>没有可添加此语言对的软件包。</translation>
    </message>
</context>
</TS>
