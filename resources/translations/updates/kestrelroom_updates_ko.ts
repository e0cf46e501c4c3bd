<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn't check for updates. %1</source>
        <translation>업데이트를 확인할 수 없습니다. %1</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The update server had a problem (error %1). Try again later.</source>
        <translation>업데이트를 확인할 수 없습니다. 업데이트 서버에 문제가 있습니다(오류 %1). 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>Couldn't check for updates. The list of versions couldn't be read. Try again later.</source>
        <translation>업데이트를 확인할 수 없습니다. 버전 목록을 읽을 수 없습니다. 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>Update checking isn't available in this build yet. Download the latest version from the Kestrel Room website.</source>
        <translation>이 빌드에서는 아직 업데이트 확인을 사용할 수 없습니다. Kestrel Room 웹 사이트에서 최신 버전을 다운로드하십시오.</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>요청 시간이 초과되었습니다.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>확인 중…</translation>
    </message>
    <message>
        <source>Kestrel Room is up to date.</source>
        <translation>Kestrel Room이 최신 상태입니다.</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>버전 %1을(를) 사용할 수 있습니다.</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>This version</source>
        <translation>현재 버전</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>업데이트 확인</translation>
    </message>
    <message>
        <source>Open Downloads Page</source>
        <translation>다운로드 페이지 열기</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>%1 다운로드</translation>
    </message>
    <message>
        <source>Kestrel Room checks for updates only when you ask, and installs nothing itself. The check sends nothing about you or this device.</source>
        <translation>Kestrel Room은 사용자가 요청할 때만 업데이트를 확인하며 직접 아무것도 설치하지 않습니다. 확인할 때 사용자나 이 기기에 관한 정보는 전송되지 않습니다.</translation>
    </message>
</context>
</TS>
