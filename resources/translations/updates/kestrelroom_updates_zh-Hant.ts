<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>無法檢查更新。%1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>無法檢查更新。更新伺服器發生問題（錯誤 %1）。請稍後再試。</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>無法檢查更新。無法讀取版本列表。請稍後再試。</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>此版本尚不支援檢查更新。請從 Kestrel Room 網站下載最新版本。</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>要求逾時。</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>正在檢查…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>Kestrel Room 已是最新版本。</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>版本 %1 現已推出。</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>此版本</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>檢查更新</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>打開下載頁面</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>下載 %1</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>Kestrel Room 只會在你要求時檢查更新，且本身不會安裝任何內容。檢查時不會傳送任何關於你或此裝置的資訊。</translation>
    </message>
</context>
</TS>
