<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>즉시 시작</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>받아쓰기 모델을 불러온 상태로 유지하여 녹음을 시작하자마자 단어가 표시되게 합니다. 앱이 대기 중일 때 메모리를 약 800MB 더 사용합니다.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>안 함</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n초</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n분</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>무음 후 중지</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>이 시간 동안 아무 소리도 들리지 않으면 녹음을 끝냅니다. 일시 정지한 시간은 포함되지 않습니다.</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>번역 보기</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>녹취록과 브리핑을 기기에서 만든 번역과 나란히 보여 줍니다.</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>번역 새로 고침 간격</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>번역 새로 고침 간격: %n초</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>녹음하는 동안 실시간 번역의 최신 단락을 다시 번역하는 빈도입니다. 간격이 짧을수록 처리 능력을 더 많이 사용합니다.</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>번역 엔진이 필요합니다</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>추가한 언어 쌍으로 번역하려면 Kestrel Room을 다시 시작하세요.</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>언어 관리…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>저장된 녹음</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>파일 관리자에서 보기</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>녹음 폴더를 만들 수 없습니다.</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>녹음 폴더를 열 수 있는 파일 관리자가 없습니다.</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>녹음 없음</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>녹음 %n개</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>입력 레벨</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>테스트를 시작하고 평소 목소리 크기로 말해 보세요. 레벨이 미터의 가운데를 넘되 끝에 계속 붙어 있지 않아야 합니다. 입력 음량은 사운드 설정에서 조절합니다.</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>마이크 테스트</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>테스트 중지</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>사운드 설정 열기</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>사운드 설정 프로그램을 찾을 수 없습니다. PulseAudio 볼륨 조절(pavucontrol) 같은 프로그램을 설치하거나 데스크톱 설정을 사용하세요.</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>음성 분리</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>마이크 녹음을 마이크에 가장 가까운 사람에게 집중합니다. 일정한 배경 소음이 억제되며, 이는 저장된 녹음에도 적용됩니다. 더 멀리 있는 목소리(TV, 방 건너편의 대화 등)는 녹취록에서 걸러지지만 녹음에는 남습니다.</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>이 설정은 마이크 입력 소스에만 적용됩니다.</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>섹션</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>녹음 유형별로 작성할 섹션을 선택하세요.</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>섹션 대상</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>내보낸 파일에 안내문 포함</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>내보낸 파일 끝에 AI가 만든 것이며 녹음과 대조해 확인해야 한다는 문장을 추가합니다.</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>PDF 텍스트 크기</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt(기본값)</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>내보낸 PDF의 본문 텍스트 크기입니다. 제목과 간격도 이에 맞춰 조정됩니다.</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>브리핑이 포함된 내보낸 PDF에는 EU 투명성 규정에 따라 브리핑이 AI로 생성되었음을 나타내는 표시가 항상 파일 정보에 들어갑니다.</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>오디오, 녹취록, 브리핑은 이 기기를 벗어나지 않습니다. 네트워크를 사용하는 것은 업데이트 확인뿐이며, 사용자가 요청할 때만 사용합니다. 번역 언어를 추가하면 시스템의 패키지 관리자를 통해 다운로드됩니다.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>권한</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>접근 허용</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>허용됨</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>허용 안 됨</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>확인이 필요한 권한이 있습니다</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>PDF AI 진술에 서명하는 키를 확인하는 중…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>브리핑이 포함된 내보낸 PDF에는 서명된 AI 진술이 들어갑니다.</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>서명 키가 설정되어 있지 않아 내보낸 PDF에 서명된 AI 진술이 들어가지 않습니다.</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>%1의 서명 키를 읽을 수 없어 내보낸 PDF에 서명된 AI 진술이 들어가지 않습니다.</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>다른 사용자가 키 파일을 읽을 수 있어 내보낸 PDF에 서명된 AI 진술이 들어가지 않습니다. 다음 명령으로 비공개로 만드세요: chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>버전 %1의 게시된 키가 설정되어 있지 않아 내보낸 PDF에 서명된 AI 진술이 들어가지 않습니다.</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>서명 키가 버전 %1의 게시된 키와 일치하지 않아 내보낸 PDF에 서명된 AI 진술이 들어가지 않습니다.</translation>
    </message>
</context>
</TS>
