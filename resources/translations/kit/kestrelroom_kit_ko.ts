<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>%1 imported</source>
        <translation>%1 가져옴</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>입력 레벨</translation>
    </message>
    <message>
        <source>%1 percent, peak %2 percent</source>
        <translation>%1퍼센트, 피크 %2퍼센트</translation>
    </message>
    <message>
        <source>Not listening</source>
        <translation>듣고 있지 않음</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>마이크 접근 권한 필요</translation>
    </message>
    <message>
        <source>No input device</source>
        <translation>입력 기기 없음</translation>
    </message>
    <message>
        <source>Input unavailable</source>
        <translation>입력을 사용할 수 없음</translation>
    </message>
</context>
</TS>
