<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>원문</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>번역</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>다듬음</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>초안</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>기기의 언어 모델이 번역함</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>이 컴퓨터에서 번역함. 더 정확한 번역을 원하면 다듬으세요</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>다듬기</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>다듬기를 중지하고 현재 표시된 번역을 유지합니다</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>다듬는 중…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>단락 %2개 중 %1개 다듬음</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>줄 %2개 중 %1개 다듬음</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>번역 중…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>녹음에서 들린 언어</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>번역 언어</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>번역은 전적으로 기기에서 실행됩니다. 언어 쌍을 사용하려면 다운로드하세요.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>원본</translation>
    </message>
    <message>
        <source>To</source>
        <translation>대상</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>준비 중…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>다운로드 중…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>다운로드됨</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>언어 쌍 다운로드</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1은(는) 기기의 언어 모델이 번역하므로 다운로드할 항목이 없습니다.</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>다운로드 필요 없음</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 다운로드됨.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 아직 다운로드되지 않았습니다.</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 설치됨. 잠시 후 &apos;다운로드됨&apos;으로 바뀝니다.</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>시스템이 %1 설치 중입니다. 완료되면 &apos;다운로드됨&apos;으로 바뀝니다.</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 이미 설치 중입니다. 완료되면 &apos;다운로드됨&apos;으로 바뀝니다.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 아직 다운로드되지 않았습니다. 설치가 취소되었습니다.</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>%1 다운로드할 수 없습니다. %2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>%1 추가할 수 있는 소프트웨어 설치 프로그램이 없습니다. 추가하려면 터미널에서 “%2”을(를) 실행하세요.</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>서로 다른 두 언어를 선택하세요.</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>이 컴퓨터에서는 %1에서 %2(으)로 번역할 수 없습니다.</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>이 언어 쌍을 추가하는 패키지가 없습니다.</translation>
    </message>
</context>
</TS>
