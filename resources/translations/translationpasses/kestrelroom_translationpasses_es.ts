<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>No se pudo traducir. Puede que haya que descargar el par de idiomas: elige Gestionar idiomas… en Ajustes ▸ Transcripción. (%1)</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>%1 → %2 no se puede traducir en este ordenador. Para añadir el par, elige Gestionar idiomas… en Ajustes ▸ Transcripción.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>No se pudo refinar la traducción. Elige Refinar para volver a intentarlo.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>No se pudo refinar la traducción del informe. Elige Refinar para volver a intentarlo.</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>No se pudo ejecutar el programa de traducción.</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>El programa de traducción no respondió a tiempo.</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>El modelo de lenguaje no pudo traducir el texto.</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>La traducción llegó vacía.</translation>
    </message>
</context>
</TS>
