<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>No Sessions</source>
        <translation>세션 없음</translation>
    </message>
    <message>
        <source>Recordings appear here once you save them.</source>
        <translation>녹음을 저장하면 여기에 표시됩니다.</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>이름 변경</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>제목</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>플레이어</translation>
    </message>
    <message>
        <source>Select a session</source>
        <translation>세션을 선택하세요</translation>
    </message>
    <message>
        <source>This session has no recording to play</source>
        <translation>이 세션에는 재생할 녹음이 없습니다</translation>
    </message>
    <message>
        <source>Hide the player</source>
        <translation>플레이어 숨기기</translation>
    </message>
    <message>
        <source>Show the player</source>
        <translation>플레이어 보기</translation>
    </message>
    <message>
        <source>Move this session to Recently Deleted</source>
        <translation>이 세션을 최근 삭제된 항목으로 이동</translation>
    </message>
    <message numerus="yes">
        <source>Move the %n selected sessions to Recently Deleted</source>
        <translation><numerusform>선택한 세션 %n개를 최근 삭제된 항목으로 이동</numerusform></translation>
    </message>
</context>
</TS>
