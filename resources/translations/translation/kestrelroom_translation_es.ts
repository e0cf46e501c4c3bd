<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Traducción</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>Refinada</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Borrador</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>Traducido por el modelo de lenguaje del dispositivo</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>Traducido en este ordenador; refínala para una traducción más precisa</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>Refinar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>Dejar de refinar y conservar la traducción que se muestra</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Refinando…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>%1 de %2 párrafos refinados</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>%1 de %2 líneas refinadas</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduciendo…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>El idioma que se oye en la grabación</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>Idiomas de traducción</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>La traducción se hace por completo en tu dispositivo. Descarga un par de idiomas para usarlo.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>To</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Preparando…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Descargando…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Descargado</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>Descargar par de idiomas</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 lo traduce el modelo de lenguaje del dispositivo, así que no hay nada que descargar.</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>No hace falta descargar</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 está descargado.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 aún no se ha descargado.</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 se ha instalado y esto cambiará a Descargado en un momento.</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>El sistema está instalando %1 y esto cambiará a Descargado cuando termine.</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 ya se está instalando y esto cambiará a Descargado cuando termine.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 aún no se ha descargado: se canceló la instalación.</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>No se ha podido descargar %1. %2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>No hay ningún instalador de software que pueda añadir %1. Para añadirlo, ejecuta «%2» en un terminal.</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>Elige dos idiomas distintos.</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>Este ordenador no puede traducir de %1 a %2.</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>Ningún paquete añade este par de idiomas.</translation>
    </message>
</context>
</TS>
