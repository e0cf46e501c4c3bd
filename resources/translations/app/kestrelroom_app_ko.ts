<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Kestrel Room is already running. Only one copy can record at a time.</source>
        <translation>Kestrel Room이 이미 실행 중입니다. 한 번에 하나만 녹음할 수 있습니다.</translation>
    </message>
    <message>
        <source>%1 recordings without a session were put in Recently Deleted, where they stay for 30 days.</source>
        <translation>세션이 없는 녹음 %1개를 최근 삭제된 항목으로 옮겼습니다. 30일 동안 보관됩니다.</translation>
    </message>
    <message>
        <source>A recording without a session was put in Recently Deleted, where it stays for 30 days.</source>
        <translation>세션이 없는 녹음을 최근 삭제된 항목으로 옮겼습니다. 30일 동안 보관됩니다.</translation>
    </message>
</context>
</TS>
