<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>세션 · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>보관함을 열 수 없습니다. 열 수 있을 때까지 새 세션은 파일로 저장됩니다.</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>보관함이 손상되어 그대로 두었습니다. 복구될 때까지 새 세션은 파일로 저장됩니다.</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>변경 사항을 보관함에 저장할 수 없습니다.</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>세션을 보관함에 저장할 수 없습니다. 사본을 Sessions 폴더에 보관했습니다.</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>보관함을 읽을 수 없어 그대로 두었습니다. 복구될 때까지 새 세션은 파일로 저장됩니다.</translation>
    </message>
</context>
</TS>
