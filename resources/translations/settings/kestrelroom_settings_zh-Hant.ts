<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>即時開始</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>讓語音辨識模型保持載入，錄音一開始就能顯示文字；App 閒置時會多使用約 800 MB 記憶體。</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>永不</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n 秒</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n 分鐘</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>靜音後停止</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>在這段時間內沒有聽到任何聲音時結束錄音。暫停的時間不計入。</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>顯示翻譯</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>將逐字稿和簡報與在裝置上完成的翻譯並排顯示。</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>翻譯重新整理間隔</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>翻譯重新整理間隔：%n 秒</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>錄音時重新翻譯即時翻譯中最新段落的頻率。間隔越短，使用的處理能力越多。</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>需要翻譯引擎</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>重新啟動 Kestrel Room 即可使用您新增的語言配對進行翻譯。</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>管理語言…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>已儲存的錄音</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>在檔案管理員中顯示</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>無法建立錄音檔案夾。</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>沒有檔案管理員能打開錄音檔案夾。</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>沒有錄音</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n 個錄音</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>輸入音量</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>開始測試，並以平常的音量說話：音量應超過音量表的中間，但不要一直停在最右端。輸入音量可在聲音設定中調整。</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>測試麥克風</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>停止測試</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>打開聲音設定</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>找不到聲音設定程式。請安裝一個，例如 PulseAudio 音量控制（pavucontrol），或使用桌面的設定。</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>語音突顯</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>讓麥克風錄音聚焦於離麥克風最近的人。持續的背景噪音會被抑制，這也會改變儲存的錄音。較遠處的聲音（電視、房間另一頭的談話）會從逐字稿中濾除，但錄音中仍會保留。</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>這些設定僅適用於「麥克風」輸入來源。</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>部分</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>選擇為每種錄音類型草擬哪些部分。</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>部分適用於</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>在輸出的檔案中包含聲明</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>在輸出檔案的結尾加入一行，說明內容由 AI 產生，應對照錄音核實。</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>PDF 文字大小</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt（預設）</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>輸出 PDF 中內文文字的大小。標題和間距會隨之縮放。</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>包含簡報的輸出 PDF 一律會在檔案資訊中帶有標記，表明簡報由 AI 產生，這是歐盟透明度規則的要求。</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>任何音訊、逐字稿或簡報都不會離開此裝置。唯一使用網路的是檢查更新，而且只在你要求時進行；加入翻譯語言時，會透過系統的套件管理程式下載。</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>權限</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>授予取用權限</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>已授權</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>未授權</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>有一項權限需要你處理</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>正在檢查為 PDF AI 聲明簽署的金鑰…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>包含簡報的輸出 PDF 會附帶已簽署的 AI 聲明。</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>未設定簽署金鑰，因此輸出的 PDF 不會附帶已簽署的 AI 聲明。</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>無法讀取 %1 中的簽署金鑰，因此輸出的 PDF 不會附帶已簽署的 AI 聲明。</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>其他使用者可以讀取金鑰檔案，因此輸出的 PDF 不會附帶已簽署的 AI 聲明。請用以下指令將其設為私人：chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>未設定版本 %1 的已發布金鑰，因此輸出的 PDF 不會附帶已簽署的 AI 聲明。</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>簽署金鑰與版本 %1 的已發布金鑰不相符，因此輸出的 PDF 不會附帶已簽署的 AI 聲明。</translation>
    </message>
</context>
</TS>
