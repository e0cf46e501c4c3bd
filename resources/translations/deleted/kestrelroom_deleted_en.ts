<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message numerus="yes">
        <source>%lld sessions · Kept for 30 days, then deleted permanently</source>
        <translation><numerusform>%lld session · Kept for 30 days, then deleted permanently</numerusform><numerusform>%lld sessions · Kept for 30 days, then deleted permanently</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%lld days</source>
        <translation><numerusform>%lld day</numerusform><numerusform>%lld days</numerusform></translation>
    </message>
</context>
</TS>
