<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>The file ended early: %1 s of %2 s imported.</source>
        <translation>파일이 일찍 끝났습니다. %2초 중 %1초를 가져왔습니다.</translation>
    </message>
    <message>
        <source>The file ended early: %1 s imported.</source>
        <translation>파일이 일찍 끝났습니다. %1초를 가져왔습니다.</translation>
    </message>
</context>
</TS>
