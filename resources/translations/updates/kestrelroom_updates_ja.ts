<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>アップデートを確認できませんでした。%1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>アップデートを確認できませんでした。アップデートサーバで問題が発生しました（エラー %1）。後でもう一度お試しください。</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>アップデートを確認できませんでした。バージョンの一覧を読み取れませんでした。後でもう一度お試しください。</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>このビルドではアップデートの確認はまだ利用できません。最新バージョンは Kestrel Room の Web サイトからダウンロードしてください。</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>リクエストがタイムアウトしました。</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>確認中…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>Kestrel Room は最新です。</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>バージョン %1 が利用可能です。</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>このバージョン</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>ダウンロードページを開く</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>%1 をダウンロード</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>Kestrel Room はユーザが求めたときにのみアップデートを確認し、自分では何もインストールしません。確認の際に、ユーザやこのデバイスに関する情報は送信されません。</translation>
    </message>
</context>
</TS>
