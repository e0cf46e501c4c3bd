<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room</source>
        <translation>Kestrel Room</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>설정…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>업데이트 확인…</translation>
    </message>
    <message>
        <source>Quit Kestrel Room</source>
        <translation>Kestrel Room 종료</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>View</source>
        <translation>보기</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>윈도우</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>삭제 실행 취소</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>오려두기</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>붙여넣기</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>지금 삭제…</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>복구</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>최근 삭제된 항목 비우기…</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>모두 선택</translation>
    </message>
    <message>
        <source>Hide Player</source>
        <translation>플레이어 가리기</translation>
    </message>
    <message>
        <source>Show Player</source>
        <translation>플레이어 보기</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>윈도우 닫기</translation>
    </message>
    <message>
        <source>Kestrel Room Support</source>
        <translation>Kestrel Room 지원</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>권한을 확인해야 합니다</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>캡처 시작</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>일시 정지</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>재개</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>가져오기…</translation>
    </message>
    <message>
        <source>Refine Translation</source>
        <translation>번역 다듬기</translation>
    </message>
    <message>
        <source>Refine Briefing Translation</source>
        <translation>브리핑 번역 다듬기</translation>
    </message>
    <message>
        <source>Stop Refining</source>
        <translation>다듬기 중단</translation>
    </message>
    <message>
        <source>Input Source</source>
        <translation>입력 소스</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>폐기</translation>
    </message>
    <message>
        <source>Review Terms</source>
        <translation>약관 검토</translation>
    </message>
    <message>
        <source>Grant Permission…</source>
        <translation>권한 허용…</translation>
    </message>
    <message>
        <source>Keep this recording in the Library</source>
        <translation>이 녹음을 보관함에 보관</translation>
    </message>
    <message>
        <source>Move this recording to Recently Deleted</source>
        <translation>이 녹음을 최근 삭제된 항목으로 이동</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>다듬는 중…</translation>
    </message>
    <message>
        <source>Transcribe an audio or video file on this device</source>
        <translation>이 기기에서 오디오 또는 비디오 파일 받아쓰기</translation>
    </message>
    <message>
        <source>Recording from %1 — the source can be changed only while idle</source>
        <translation>%1에서 녹음 중 — 소스는 대기 중에만 변경할 수 있습니다</translation>
    </message>
    <message>
        <source>Review Unsaved Session</source>
        <translation>저장되지 않은 세션 검토</translation>
    </message>
    <message>
        <source>View Live Session</source>
        <translation>실시간 세션 보기</translation>
    </message>
    <message>
        <source>If you quit now, the recording is kept and the rest of it is transcribed the next time Kestrel Room starts.</source>
        <translation>지금 종료해도 녹음은 보관되며, 나머지는 다음에 Kestrel Room을 시작할 때 받아쓰기됩니다.</translation>
    </message>
    <message>
        <source>Keep Transcribing</source>
        <translation>계속 받아쓰기</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>Quit Kestrel Room?</source>
        <translation>Kestrel Room을 종료하시겠습니까?</translation>
    </message>
    <message>
        <source>The transcript isn't finished yet.</source>
        <translation>전사본이 아직 완성되지 않았습니다.</translation>
    </message>
</context>
</TS>
