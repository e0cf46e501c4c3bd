<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Transcript</source>
        <translation>전사본</translation>
    </message>
    <message>
        <source>No briefing model is bundled.</source>
        <translation>브리핑 모델이 포함되어 있지 않습니다.</translation>
    </message>
    <message>
        <source>Re-translate the whole transcript with the on-device language model — more accurate, and takes a few minutes</source>
        <translation>기기의 언어 모델로 전체 전사본을 다시 번역합니다 — 더 정확하며 몇 분 정도 걸립니다</translation>
    </message>
    <message>
        <source>Re-translate the briefing with the on-device language model — more accurate with figures and formatting, and takes up to a minute</source>
        <translation>기기의 언어 모델로 브리핑을 다시 번역합니다 — 숫자와 서식이 더 정확하며 최대 1분 걸립니다</translation>
    </message>
</context>
</TS>
