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
        <source>Kept the unsaved recording “%1” from the last run.</source>
        <translation>지난 실행에서 저장되지 않은 녹음 “%1”을(를) 보관했습니다.</translation>
    </message>
    <message>
        <source>The recording could not start.</source>
        <translation>녹음을 시작할 수 없습니다.</translation>
    </message>
    <message>
        <source>Recording. Press Ctrl+C to stop.</source>
        <translation>녹음 중입니다. 중지하려면 Ctrl+C를 누르십시오.</translation>
    </message>
    <message>
        <source>Saved “%1”.</source>
        <translation>“%1”을(를) 저장했습니다.</translation>
    </message>
    <message>
        <source>The recording held nothing and was not kept.</source>
        <translation>녹음에 내용이 없어 보관하지 않았습니다.</translation>
    </message>
    <message>
        <source>This build has no window yet. Run “kestrel-room --headless” to record from the chosen source until Ctrl+C.</source>
        <translation>이 빌드에는 아직 윈도우가 없습니다. “kestrel-room --headless”를 실행하면 Ctrl+C를 누를 때까지 선택한 소스에서 녹음합니다.</translation>
    </message>
</context>
</TS>
