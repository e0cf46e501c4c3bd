<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Couldn&apos;t translate. The language pair may need to be downloaded: choose Manage Languages… in Settings ▸ Transcription. (%1)</source>
        <translation>Não foi possível traduzir. Talvez seja preciso baixar o par de idiomas: escolha Gerenciar idiomas… em Ajustes ▸ Transcrição. (%1)</translation>
    </message>
    <message>
        <source>%1 → %2 can&apos;t be translated on this computer. To add the pair, choose Manage Languages… in Settings ▸ Transcription.</source>
        <translation>Não é possível traduzir %1 → %2 neste computador. Para adicionar o par, escolha Gerenciar idiomas… em Ajustes ▸ Transcrição.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the translation. Choose Refine to try again.</source>
        <translation>Não foi possível refinar a tradução. Escolha Refinar para tentar novamente.</translation>
    </message>
    <message>
        <source>Couldn&apos;t refine the briefing&apos;s translation. Choose Refine to try again.</source>
        <translation>Não foi possível refinar a tradução do briefing. Escolha Refinar para tentar novamente.</translation>
    </message>
    <message>
        <source>The translation program couldn&apos;t run.</source>
        <translation>Não foi possível executar o programa de tradução.</translation>
    </message>
    <message>
        <source>The translation program didn&apos;t answer in time.</source>
        <translation>O programa de tradução não respondeu a tempo.</translation>
    </message>
    <message>
        <source>The language model couldn&apos;t translate the text.</source>
        <translation>O modelo de linguagem não conseguiu traduzir o texto.</translation>
    </message>
    <message>
        <source>The translation came back empty.</source>
        <translation>A tradução voltou vazia.</translation>
    </message>
</context>
</TS>
