<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>即时开始</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>让转写模型保持加载，录音一开始就能显示文字；应用空闲时会多占用约 800 MB 内存。</translation>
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
            <numerusform>%n 分钟</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>静音后停止</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>在这段时间内未听到任何声音时结束录音。暂停的时间不计入。</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>显示翻译</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>将转写文本和简报与在设备上完成的翻译并排显示。</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>翻译刷新间隔</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>翻译刷新间隔：%n 秒</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>录音时重新翻译实时翻译中最新段落的频率。间隔越短，占用的处理能力越多。</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>需要翻译引擎</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>重新启动 Kestrel Room 即可使用您添加的语言对进行翻译。</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>管理语言…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>已存储的录音</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>无法创建录音文件夹。</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>没有文件管理器能打开录音文件夹。</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>没有录音</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n 个录音</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>输入电平</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>开始测试，并以正常音量说话：电平应超过音量表的中间，但不要一直停在最右端。输入音量可在声音设置中调整。</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>测试麦克风</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>停止测试</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>打开声音设置</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>未找到声音设置程序。请安装一个，例如 PulseAudio 音量控制（pavucontrol），或使用桌面的设置。</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>语音突显</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>让麦克风录音聚焦于离麦克风最近的人。持续的背景噪音会被抑制，这也会改变保存的录音。较远处的声音（电视、房间另一头的谈话）会从转写文本中滤除，但录音中仍会保留。</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>这些设置仅适用于“麦克风”输入源。</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>部分</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>选择为每种录音类型起草哪些部分。</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>部分适用于</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>在导出的文件中包含声明</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>在导出文件的末尾添加一行，说明内容由 AI 生成，应对照录音核实。</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>PDF 文字大小</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt（默认）</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>导出 PDF 中正文文字的大小。标题和间距会随之缩放。</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>包含简报的导出 PDF 始终会在文件信息中带有标记，表明简报由 AI 生成，这是欧盟透明度规则的要求。</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>任何音频、转写文本或简报都不会离开此设备。唯一使用网络的是检查更新，而且只在你要求时进行；添加翻译语言时，会通过系统的软件包管理器下载。</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>权限</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>授予访问权限</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>已授权</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>未授权</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>有一项权限需要你处理</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>正在检查为 PDF AI 声明签名的密钥…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>包含简报的导出 PDF 会附带已签名的 AI 声明。</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>未配置签名密钥，因此导出的 PDF 不附带已签名的 AI 声明。</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>无法读取 %1 中的签名密钥，因此导出的 PDF 不附带已签名的 AI 声明。</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>其他用户可以读取密钥文件，因此导出的 PDF 不附带已签名的 AI 声明。请用以下命令将其设为私有：chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>未配置版本 %1 的已发布密钥，因此导出的 PDF 不附带已签名的 AI 声明。</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>签名密钥与版本 %1 的已发布密钥不匹配，因此导出的 PDF 不附带已签名的 AI 声明。</translation>
    </message>
</context>
</TS>
