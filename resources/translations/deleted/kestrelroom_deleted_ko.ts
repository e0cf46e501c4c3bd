<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Restore</source>
        <translation>복원</translation>
    </message>
    <message>
        <source>Delete Now</source>
        <translation>지금 삭제</translation>
    </message>
    <message>
        <source>Delete Now…</source>
        <translation>지금 삭제…</translation>
    </message>
    <message>
        <source>Empty Recently Deleted</source>
        <translation>최근 삭제된 항목 비우기</translation>
    </message>
    <message>
        <source>Empty Recently Deleted…</source>
        <translation>최근 삭제된 항목 비우기…</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>모두 삭제</translation>
    </message>
    <message>
        <source>Restore the selected sessions to the Library</source>
        <translation>선택한 세션을 보관함으로 복원합니다</translation>
    </message>
    <message>
        <source>Delete the selected sessions permanently</source>
        <translation>선택한 세션을 영구적으로 삭제합니다</translation>
    </message>
    <message>
        <source>Delete everything in Recently Deleted permanently</source>
        <translation>최근 삭제된 항목을 모두 영구적으로 삭제합니다</translation>
    </message>
    <message>
        <source>Recently Deleted</source>
        <translation>최근 삭제된 항목</translation>
    </message>
    <message>
        <source>No Recently Deleted Sessions</source>
        <translation>최근 삭제된 세션 없음</translation>
    </message>
    <message>
        <source>Deleted sessions stay here for 30 days, then are removed permanently.</source>
        <translation>삭제된 세션은 30일 동안 여기에 보관된 후 영구적으로 제거됩니다.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Date Deleted</source>
        <translation>삭제일</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>길이</translation>
    </message>
    <message>
        <source>Days Left</source>
        <translation>남은 일수</translation>
    </message>
    <message numerus="yes">
        <source>%n sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>세션 %n개 · 30일 동안 보관된 후 영구적으로 삭제됩니다</numerusform></translation>
    </message>
    <message>
        <source>%1 of %2 selected · Kept for 30 days, then deleted permanently</source>
        <translation>%2개 중 %1개 선택됨 · 30일 동안 보관된 후 영구적으로 삭제됩니다</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all sessions in Recently Deleted permanently?</source>
        <translation>최근 삭제된 항목의 모든 세션을 영구적으로 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete these %1 sessions permanently?</source>
        <translation>이 세션 %1개를 영구적으로 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this session permanently?</source>
        <translation>이 세션을 영구적으로 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>You can&apos;t undo this action.</source>
        <translation>이 작업은 실행 취소할 수 없습니다.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Soon</source>
        <translation>곧</translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation><numerusform>%n일</numerusform></translation>
    </message>
</context>
</TS>
