<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>이 세션을 Markdown, 일반 텍스트 또는 PDF로 저장하거나 텍스트를 복사합니다</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>브리핑 포함</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>전사본 포함</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>번역 포함</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>일반 텍스트…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>텍스트 복사</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Kestrel Room 세션</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>내보낸 파일을 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>PDF를 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>PDF는 저장되었지만 문서 정보를 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>페이지는 올바릅니다. 다시 내보내면 완전한 파일이 만들어집니다.</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>PDF가 서명된 AI 표시 없이 저장되었습니다: 서명 키가 설정되어 있지 않습니다.</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>파일을 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>다른 내보내기가 아직 이 파일에 쓰고 있습니다.</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>이 폴더에 쓸 수 있는지 확인하거나 다른 폴더를 선택하십시오.</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>디스크 공간을 확보하거나 다른 위치를 선택하십시오.</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>완료될 때까지 기다리거나 다른 이름을 선택하십시오.</translation>
    </message>
</context>
</TS>
