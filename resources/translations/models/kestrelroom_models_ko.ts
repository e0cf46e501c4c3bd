<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The speech model</source>
        <translation>음성 인식 모델</translation>
    </message>
    <message>
        <source>The language model</source>
        <translation>언어 모델</translation>
    </message>
    <message>
        <source>Run %1 to install it.</source>
        <translation>설치하려면 %1을(를) 실행하세요.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 is incomplete: %4 missing.</source>
        <translation>%1(“%2”)이(가) %3에 있지만 완전하지 않습니다. %4이(가) 없습니다.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read.</source>
        <translation>%1(“%2”)을(를) %3에서 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 can't be read: %4.</source>
        <translation>%1(“%2”)을(를) %3에서 읽을 수 없습니다: %4.</translation>
    </message>
    <message>
        <source>%1 (“%2”) is not installed; it was looked for in %3.</source>
        <translation>%1(“%2”)이(가) 설치되어 있지 않습니다. 찾아본 위치: %3.</translation>
    </message>
    <message>
        <source>%1 (“%2”) in %3 could not be loaded: %4.</source>
        <translation>%1(“%2”)을(를) %3에서 불러올 수 없습니다: %4.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>알 수 없는 오류</translation>
    </message>
</context>
</TS>
