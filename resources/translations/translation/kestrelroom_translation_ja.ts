<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻訳</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>改善済み</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>下書き</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>デバイス上の言語モデルで翻訳</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>このコンピュータで翻訳しました。より正確な翻訳にするには改善してください</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>改善</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>改善を停止し、表示中の翻訳を保持します</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>改善中…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>%2 段落中 %1 段落を改善済み</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>%2 行中 %1 行を改善済み</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>翻訳中…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>録音で聞き取られた言語</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>翻訳言語</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>翻訳はすべてこのデバイス上で行われます。言語ペアを使うにはダウンロードしてください。</translation>
    </message>
    <message>
        <source>From</source>
        <translation>翻訳元</translation>
    </message>
    <message>
        <source>To</source>
        <translation>翻訳先</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>準備中…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>ダウンロード中…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>ダウンロード済み</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>言語ペアをダウンロード</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 はデバイス上の言語モデルが翻訳するため、ダウンロードするものはありません。</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>ダウンロード不要</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 はダウンロード済みです。</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 はまだダウンロードされていません。</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 をインストールしました。まもなく「ダウンロード済み」に変わります。</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>システムが %1 をインストールしています。完了すると「ダウンロード済み」に変わります。</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 はすでにインストール中です。完了すると「ダウンロード済み」に変わります。</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 はまだダウンロードされていません。インストールはキャンセルされました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>%1 をダウンロードできませんでした。%2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>%1 を追加できるソフトウェアインストーラがありません。追加するには、ターミナルで「%2」を実行してください。</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>異なる2つの言語を選択してください。</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>このコンピュータでは %1 から %2 に翻訳できません。</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>この言語ペアを追加するパッケージはありません。</translation>
    </message>
</context>
</TS>
