<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Live</source>
        <translation>실시간</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>보관함</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>최근 삭제된 항목</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>전사</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>오디오 입력</translation>
    </message>
    <message>
        <source>Briefing</source>
        <translation>브리핑</translation>
    </message>
    <message>
        <source>File Export</source>
        <translation>파일 내보내기</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>개인정보 보호</translation>
    </message>
    <message>
        <source>About</source>
        <translation>정보</translation>
    </message>
    <message>
        <source>System Audio Recording</source>
        <translation>시스템 오디오 녹음</translation>
    </message>
    <message>
        <source>Captures system audio when System Audio is the selected input source — never your screen.</source>
        <translation>입력 소스로 시스템 오디오를 선택했을 때 시스템 오디오를 캡처합니다. 화면은 절대 캡처하지 않습니다.</translation>
    </message>
    <message>
        <source>Records from your microphone when Microphone is the selected input source.</source>
        <translation>입력 소스로 마이크를 선택했을 때 마이크로 녹음합니다.</translation>
    </message>
</context>
</TS>
