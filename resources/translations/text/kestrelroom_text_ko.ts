<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Search</source>
        <translation>검색</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>검색 지우기</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>일치 항목 없음</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>이전 일치 항목</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>다음 일치 항목</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>유형</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>생성</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>복사</translation>
    </message>
    <message>
        <source>No section produced content for this recording. Enable more sections for its type in Settings ▸ Briefing, or try a different type.</source>
        <translation>이 녹음에서는 어떤 섹션도 내용을 만들지 못했습니다. 설정 ▸ 브리핑에서 이 유형의 섹션을 더 켜거나 다른 유형을 선택해 보세요.</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>생각 중…</translation>
    </message>
    <message>
        <source>Divider between the transcript and the briefing</source>
        <translation>녹취록과 브리핑 사이의 구분선</translation>
    </message>
    <message>
        <source>Drag to share the height between the transcript and the briefing. Double-click to reset.</source>
        <translation>드래그하여 녹취록과 브리핑의 높이를 나눕니다. 두 번 클릭하면 초기화됩니다.</translation>
    </message>
</context>
</TS>
