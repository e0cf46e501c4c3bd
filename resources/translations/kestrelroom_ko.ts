<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Meeting</source>
        <translation>회의</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>강의</translation>
    </message>
    <message>
        <source>Interview</source>
        <translation>인터뷰</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>기타</translation>
    </message>
    <message>
        <source>System Audio</source>
        <translation>시스템 오디오</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>마이크</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>자동 감지</translation>
    </message>
    <message>
        <source>Analyzing…</source>
        <translation>분석 중…</translation>
    </message>
    <message>
        <source>%1: extracting…</source>
        <translation>%1: 추출 중…</translation>
    </message>
    <message>
        <source>%1: part %2 of %3…</source>
        <translation>%1: %3개 중 %2번째 부분…</translation>
    </message>
    <message>
        <source>%1: combining %2 parts…</source>
        <translation>%1: %2개 부분을 합치는 중…</translation>
    </message>
    <message>
        <source>Couldn't draft the briefing. Choose Generate to try again.</source>
        <translation>브리핑을 작성할 수 없습니다. 다시 시도하려면 생성을 선택하세요.</translation>
    </message>
</context>
</TS>
