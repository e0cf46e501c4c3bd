<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>インスタント開始</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>文字起こしモデルを読み込んだままにして、録音を開始するとすぐに文字が表示されるようにします。アプリがアイドル状態の間、メモリを約 800 MB 多く使用します。</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>しない</translation>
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
            <numerusform>%n 分</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>無音で停止</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>この時間なにも聞こえなかったら録音を終了します。一時停止中の時間は数えません。</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>翻訳を表示</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>文字起こしとブリーフィングを、デバイス上での翻訳と並べて表示します。</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>翻訳の更新間隔</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>翻訳の更新間隔: %n 秒</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>録音中に、ライブ翻訳の最新の段落を翻訳し直す頻度です。間隔を短くすると処理能力を多く使います。</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>翻訳エンジンが必要です</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>追加した言語ペアで翻訳するには、Kestrel Room を再起動してください。</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>言語を管理…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>保存済みの録音</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>ファイルマネージャで表示</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>録音フォルダを作成できませんでした。</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>録音フォルダを開けるファイルマネージャが見つかりませんでした。</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>録音はありません</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n 件の録音</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>入力レベル</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>テストを開始し、普段の声の大きさで話してください。レベルがメーターの中央を超え、端に張り付いたままにならないのが適切です。入力音量はサウンド設定で調整します。</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>マイクをテスト</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>テストを停止</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>サウンド設定を開く</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>サウンド設定のプログラムが見つかりませんでした。PulseAudio 音量調節（pavucontrol）などをインストールするか、デスクトップの設定を使用してください。</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>声を分離</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>マイク録音を、マイクにいちばん近い人の声に集中させます。一定の背景ノイズは抑えられ、保存される録音にもその効果が反映されます。離れた場所の声（テレビや部屋の向こうの会話など）は文字起こしから除かれますが、録音には残ります。</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>これらは入力ソース「マイク」にのみ適用されます。</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>セクション</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>録音の種類ごとに、下書きするセクションを選びます。</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>セクションの対象</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>書き出したファイルに注記を含める</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>書き出したファイルの末尾に、AI が作成したものであり録音と照らし合わせて確認すべきである旨の一文を追加します。</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>PDF の文字サイズ</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt（デフォルト）</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>書き出した PDF の本文の文字サイズです。見出しや間隔もそれに合わせて変わります。</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>ブリーフィングを含む書き出し PDF には、EU の透明性規則に従い、ブリーフィングが AI によって生成されたことを示すマーカーが常にファイル情報に含まれます。</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>音声、文字起こし、ブリーフィングがこのデバイスの外に出ることはありません。ネットワークを使うのはアップデートの確認だけで、それもユーザが求めたときに限られます。翻訳言語を追加すると、システムのパッケージマネージャを通じてダウンロードされます。</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>アクセス権</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>アクセスを許可</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>許可済み</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>未許可</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>対応が必要なアクセス権があります</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>PDF の AI 表明に署名する鍵を確認しています…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>ブリーフィングを含む書き出し PDF には署名付きの AI 表明が付きます。</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>署名鍵が設定されていないため、書き出し PDF に署名付きの AI 表明は付きません。</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>%1 の署名鍵を読み取れないため、書き出し PDF に署名付きの AI 表明は付きません。</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>鍵ファイルを他のユーザーが読めるため、書き出し PDF に署名付きの AI 表明は付きません。次のコマンドで非公開にしてください: chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>バージョン %1 の公開鍵が設定されていないため、書き出し PDF に署名付きの AI 表明は付きません。</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>署名鍵がバージョン %1 の公開鍵と一致しないため、書き出し PDF に署名付きの AI 表明は付きません。</translation>
    </message>
</context>
</TS>
