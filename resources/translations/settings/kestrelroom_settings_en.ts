<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message numerus="yes">
        <source>%lld seconds</source>
        <translation>
            <numerusform>%lld second</numerusform>
            <numerusform>%lld seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%lld minutes</source>
        <translation>
            <numerusform>%lld minute</numerusform>
            <numerusform>%lld minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %lld seconds</source>
        <translation>
            <numerusform>Translation refresh interval: %lld second</numerusform>
            <numerusform>Translation refresh interval: %lld seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%lld recordings</source>
        <translation>
            <numerusform>%lld recording</numerusform>
            <numerusform>%lld recordings</numerusform>
        </translation>
    </message>
</context>
</TS>
