<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Tradução</translation>
    </message>
    <message>
        <source>Refined</source>
        <translation>Refinada</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Rascunho</translation>
    </message>
    <message>
        <source>Translated by the on-device language model</source>
        <translation>Traduzido pelo modelo de linguagem do dispositivo</translation>
    </message>
    <message>
        <source>Translated on this computer; refine for a more accurate translation</source>
        <translation>Traduzido neste computador; refine para uma tradução mais precisa</translation>
    </message>
    <message>
        <source>Refine</source>
        <translation>Refinar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>Stop refining and keep the translation currently shown</source>
        <translation>Parar de refinar e manter a tradução exibida</translation>
    </message>
    <message>
        <source>Refining…</source>
        <translation>Refinando…</translation>
    </message>
    <message>
        <source>%1 of %2 paragraphs refined</source>
        <translation>%1 de %2 parágrafos refinados</translation>
    </message>
    <message>
        <source>%1 of %2 lines refined</source>
        <translation>%1 de %2 linhas refinadas</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduzindo…</translation>
    </message>
    <message>
        <source>The language heard in the recording</source>
        <translation>O idioma ouvido na gravação</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>Idiomas de tradução</translation>
    </message>
    <message>
        <source>Translation runs entirely on your device. Download a language pair to use it.</source>
        <translation>A tradução é feita inteiramente no seu dispositivo. Baixe um par de idiomas para usá-lo.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Para</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Preparando…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Baixando…</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Baixado</translation>
    </message>
    <message>
        <source>Download Language Pair</source>
        <translation>Baixar par de idiomas</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is translated by the on-device language model, so there is nothing to download.</source>
        <translation>%1 é traduzido pelo modelo de linguagem do dispositivo, então não há nada para baixar.</translation>
    </message>
    <message>
        <source>No Download Needed</source>
        <translation>Nenhum download necessário</translation>
    </message>
    <message>
        <source>%1 is downloaded.</source>
        <translation>%1 foi baixado.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet.</source>
        <translation>%1 ainda não foi baixado.</translation>
    </message>
    <message>
        <source>%1 was installed, and this changes to Downloaded in a moment.</source>
        <translation>%1 foi instalado, e isto muda para Baixado em instantes.</translation>
    </message>
    <message>
        <source>The system is installing %1, and this changes to Downloaded when it&apos;s done.</source>
        <translation>O sistema está instalando %1, e isto muda para Baixado quando terminar.</translation>
    </message>
    <message>
        <source>%1 is already being installed, and this changes to Downloaded when it&apos;s done.</source>
        <translation>%1 já está sendo instalado, e isto muda para Baixado quando terminar.</translation>
    </message>
    <message>
        <source>%1 isn&apos;t downloaded yet: the installation was cancelled.</source>
        <translation>%1 ainda não foi baixado: a instalação foi cancelada.</translation>
    </message>
    <message>
        <source>Couldn&apos;t download %1. %2</source>
        <translation>Não foi possível baixar %1. %2</translation>
    </message>
    <message>
        <source>No software installer is available to add %1. To add it, run “%2” in a terminal.</source>
        <translation>Nenhum instalador de software pode adicionar %1. Para adicioná-lo, execute “%2” em um terminal.</translation>
    </message>
    <message>
        <source>Choose two different languages.</source>
        <translation>Escolha dois idiomas diferentes.</translation>
    </message>
    <message>
        <source>This computer can&apos;t translate %1 to %2.</source>
        <translation>Este computador não pode traduzir de %1 para %2.</translation>
    </message>
    <message>
        <source>No package adds this language pair.</source>
        <translation>Nenhum pacote adiciona este par de idiomas.</translation>
    </message>
</context>
</TS>
