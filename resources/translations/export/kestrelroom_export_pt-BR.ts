<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Save this session as Markdown, plain text, or PDF, or copy its text</source>
        <translation>Salvar esta sessão como Markdown, texto simples ou PDF, ou copiar o texto</translation>
    </message>
    <message>
        <source>Include Briefing</source>
        <translation>Incluir resumo</translation>
    </message>
    <message>
        <source>Include Transcript</source>
        <translation>Incluir transcrição</translation>
    </message>
    <message>
        <source>Include Translation</source>
        <translation>Incluir tradução</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>Plain Text…</source>
        <translation>Texto simples…</translation>
    </message>
    <message>
        <source>PDF…</source>
        <translation>PDF…</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>Copiar texto</translation>
    </message>
    <message>
        <source>Kestrel Room Session</source>
        <translation>Sessão do Kestrel Room</translation>
    </message>
    <message>
        <source>Couldn't save the export</source>
        <translation>Não foi possível salvar a exportação</translation>
    </message>
    <message>
        <source>Couldn't write the PDF.</source>
        <translation>Não foi possível gravar o PDF.</translation>
    </message>
    <message>
        <source>The PDF was saved, but its document information couldn't be written.</source>
        <translation>O PDF foi salvo, mas não foi possível gravar as informações do documento.</translation>
    </message>
    <message>
        <source>The pages are correct. Exporting again will produce a complete file.</source>
        <translation>As páginas estão corretas. Exportar novamente produzirá um arquivo completo.</translation>
    </message>
    <message>
        <source>The PDF was saved without the signed AI statement: no signing key is configured.</source>
        <translation>O PDF foi salvo sem a declaração de IA assinada: nenhuma chave de assinatura está configurada.</translation>
    </message>
    <message>
        <source>Couldn't write the file.</source>
        <translation>Não foi possível gravar o arquivo.</translation>
    </message>
    <message>
        <source>Another export is still writing this file.</source>
        <translation>Outra exportação ainda está gravando este arquivo.</translation>
    </message>
    <message>
        <source>Check that you can write to this folder, or choose another one.</source>
        <translation>Verifique se você pode gravar nesta pasta ou escolha outra.</translation>
    </message>
    <message>
        <source>Free some space on the disk, or choose another location.</source>
        <translation>Libere espaço no disco ou escolha outro local.</translation>
    </message>
    <message>
        <source>Wait until it has finished, or choose another name.</source>
        <translation>Aguarde até que termine ou escolha outro nome.</translation>
    </message>
</context>
</TS>
