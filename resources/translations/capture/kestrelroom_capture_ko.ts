<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Paused</source>
        <translation>일시 정지됨</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>가져오는 중…</translation>
    </message>
    <message>
        <source>Wrapping up…</source>
        <translation>마무리하는 중…</translation>
    </message>
    <message>
        <source>Initializing…</source>
        <translation>초기화하는 중…</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>대기 중</translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation>녹음 중…</translation>
    </message>
    <message>
        <source>Reconnecting audio…</source>
        <translation>오디오 다시 연결하는 중…</translation>
    </message>
    <message>
        <source>Audio disconnected</source>
        <translation>오디오 연결 끊김</translation>
    </message>
    <message>
        <source>Transcription unavailable — recording audio only.</source>
        <translation>받아쓰기를 사용할 수 없음 — 오디오만 녹음합니다.</translation>
    </message>
    <message>
        <source>Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ Privacy, then try again.</source>
        <translation>녹음을 시작할 수 없습니다. 설정 ▸ 개인정보 보호에서 Kestrel Room의 녹음이 허용되어 있는지 확인한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Transcription keeps failing, so part of this recording has no transcript. The audio is still being recorded.</source>
        <translation>받아쓰기가 계속 실패하여 이 녹음의 일부에는 받아쓰기가 없습니다. 오디오는 계속 녹음되고 있습니다.</translation>
    </message>
    <message>
        <source>Transcription kept failing, so part of this recording has no transcript.</source>
        <translation>받아쓰기가 계속 실패하여 이 녹음의 일부에는 받아쓰기가 없습니다.</translation>
    </message>
    <message>
        <source>The recording didn't stop cleanly, so its last moments may be missing.</source>
        <translation>녹음이 정상적으로 중지되지 않아 마지막 부분이 누락되었을 수 있습니다.</translation>
    </message>
    <message>
        <source>Couldn't pause the recording. Try again.</source>
        <translation>녹음을 일시 정지할 수 없습니다. 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Couldn't resume the recording. Try again.</source>
        <translation>녹음을 재개할 수 없습니다. 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Choose a recording to transcribe.</source>
        <translation>받아쓸 녹음을 선택하세요.</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <translation>받아쓰기</translation>
    </message>
    <message>
        <source>Audio and video</source>
        <translation>오디오 및 비디오</translation>
    </message>
    <message>
        <source>The recording can't be written to disk, so part of its audio is missing. Check that the disk has free space.</source>
        <translation>녹음을 디스크에 쓸 수 없어 오디오 일부가 누락되었습니다. 디스크에 여유 공간이 있는지 확인하세요.</translation>
    </message>
    <message>
        <source>The sound went away at %1 into the recording. Kestrel Room keeps trying and records on into the same recording as soon as the sound is back.</source>
        <translation>녹음 %1 지점에서 소리가 끊겼습니다. Kestrel Room은 계속 다시 연결을 시도하며, 소리가 돌아오면 같은 녹음에 이어서 녹음합니다.</translation>
    </message>
    <message>
        <source>The sound is back since %1 and goes on into the same recording. The %2 it was away are not in the recording.</source>
        <translation>소리가 %1부터 돌아와 같은 녹음에 이어서 기록되고 있습니다. 소리가 끊겼던 %2은(는) 녹음에 들어 있지 않습니다.</translation>
    </message>
    <message>
        <source>The sound was away from %1 to the end of the recording: that time is not in the recording.</source>
        <translation>%1부터 녹음이 끝날 때까지 소리가 끊겨 있었습니다. 그 시간은 녹음에 들어 있지 않습니다.</translation>
    </message>
    <message>
        <source>This recording from %1 was interrupted after %2. Save it to keep it in the library, or discard it.</source>
        <translation>%1에 시작한 이 녹음은 %2 지점에서 중단되었습니다. 보관함에 남기려면 저장하고, 필요 없으면 폐기하세요.</translation>
    </message>
    <message>
        <source>This recording from %1 was quit after %2, before its transcript was done. Save it to keep it in the library, or discard it.</source>
        <translation>%1에 시작한 이 녹음은 전사본이 완성되기 전에 %2 지점에서 Kestrel Room이 종료되었습니다. 보관함에 남기려면 저장하고, 필요 없으면 폐기하세요.</translation>
    </message>
    <message>
        <source>The recording couldn't be saved: the library can't be written. Check that the disk has free space, then save again. Until then it stays unsaved here.</source>
        <translation>녹음을 저장할 수 없습니다. 보관함에 쓸 수 없습니다. 디스크에 여유 공간이 있는지 확인한 다음 다시 저장하세요. 그때까지는 저장되지 않은 상태로 여기에 남아 있습니다.</translation>
    </message>
    <message>
        <source>Couldn't read “%1” as audio: %2.</source>
        <translation>‘%1’을(를) 오디오로 읽을 수 없습니다: %2.</translation>
    </message>
    <message>
        <source>Finishing the transcript…</source>
        <translation>전사본을 마무리하는 중…</translation>
    </message>
    <message>
        <source>Kestrel Room cannot write to %1: %2</source>
        <translation>Kestrel Room이 %1에 쓸 수 없습니다: %2</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this import: the system did not let Kestrel Room keep it awake.</source>
        <translation>이 가져오기 중에 컴퓨터가 잠자기 상태가 될 수 있습니다: 시스템이 Kestrel Room의 잠자기 방지를 허용하지 않았습니다.</translation>
    </message>
    <message>
        <source>The computer may go to sleep during this recording: the system did not let Kestrel Room keep it awake.</source>
        <translation>이 녹음 중에 컴퓨터가 잠자기 상태가 될 수 있습니다: 시스템이 Kestrel Room의 잠자기 방지를 허용하지 않았습니다.</translation>
    </message>
    <message>
        <source>The transcript has caught up with the recording.</source>
        <translation>전사본이 녹음을 따라잡았습니다.</translation>
    </message>
    <message>
        <source>The transcript is %1 behind the recording.</source>
        <translation>전사본이 녹음보다 %1 늦습니다.</translation>
    </message>
    <message>
        <source>Transcribing the rest of the recording: %1 of audio left.</source>
        <translation>녹음의 나머지를 받아쓰는 중: 남은 오디오 %1.</translation>
    </message>
    <message>
        <source>it has no sound track</source>
        <translation>사운드 트랙이 없습니다</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>일반 파일이 아닙니다</translation>
    </message>
    <message>
        <source>it is not an audio or video file</source>
        <translation>오디오 또는 비디오 파일이 아닙니다</translation>
    </message>
    <message>
        <source>its sound is in a format that can't be decoded</source>
        <translation>소리가 디코딩할 수 없는 형식입니다</translation>
    </message>
    <message>
        <source>reading it failed</source>
        <translation>읽기에 실패했습니다</translation>
    </message>
    <message>
        <source>the file can't be opened</source>
        <translation>파일을 열 수 없습니다</translation>
    </message>
</context>
</TS>
