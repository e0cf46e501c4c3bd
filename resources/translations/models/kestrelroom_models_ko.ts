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
        <source>Run %@ to install it.</source>
        <translation>설치하려면 %@을(를) 실행하세요.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ is incomplete: %@ missing.</source>
        <translation>%@(“%@”)이(가) %@에 있지만 완전하지 않습니다. %@이(가) 없습니다.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read.</source>
        <translation>%@(“%@”)을(를) %@에서 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ can't be read: %@.</source>
        <translation>%@(“%@”)을(를) %@에서 읽을 수 없습니다: %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) is not installed; it was looked for in %@.</source>
        <translation>%@(“%@”)이(가) 설치되어 있지 않습니다. 찾아본 위치: %@.</translation>
    </message>
    <message>
        <source>%@ (“%@”) in %@ could not be loaded: %@.</source>
        <translation>%@(“%@”)을(를) %@에서 불러올 수 없습니다: %@.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>알 수 없는 오류</translation>
    </message>
</context>
</TS>
