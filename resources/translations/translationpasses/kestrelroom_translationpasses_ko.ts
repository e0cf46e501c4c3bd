<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>번역할 수 없습니다. 언어 쌍을 다운로드해야 할 수 있습니다. 설정 ▸ 받아쓰기에서 언어 관리…를 선택하세요. (%1)</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>이 컴퓨터에서는 %1 → %2 번역을 할 수 없습니다. 언어 쌍을 추가하려면 설정 ▸ 받아쓰기에서 언어 관리…를 선택하세요.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>번역을 다듬을 수 없습니다. 다시 시도하려면 다듬기를 선택하세요.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>브리핑 번역을 다듬을 수 없습니다. 다시 시도하려면 다듬기를 선택하세요.</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>번역 프로그램을 실행할 수 없습니다.</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>번역 프로그램이 제시간에 응답하지 않았습니다.</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>언어 모델이 텍스트를 번역할 수 없습니다.</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>번역 결과가 비어 있습니다.</translation>
    </message>
</context>
</TS>
