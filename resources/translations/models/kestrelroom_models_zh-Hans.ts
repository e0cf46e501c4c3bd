<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>语音识别模型</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>语言模型</translation>
    </message>
    <message>
        <source>Run %@ to install it.</source>
        <translation>运行 %@ 进行安装。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@（“%@”）位于 %@，但不完整：缺少 %@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@（“%@”）位于 %@，但无法读取。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@（“%@”）位于 %@，但无法读取：%@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@（“%@”）未安装；已查找：%@。</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@（“%@”）位于 %@，但无法加载：%@。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
</TS>
