<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Session · %1</source>
        <translation>Sessão · %1</translation>
    </message>
    <message>
        <source>The library could not be opened. New sessions are saved as files until it can be.</source>
        <translation>Não foi possível abrir a biblioteca. As novas sessões são salvas como arquivos até que seja possível.</translation>
    </message>
    <message>
        <source>The library is damaged and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>A biblioteca está danificada e foi deixada como está. As novas sessões são salvas como arquivos até que seja reparada.</translation>
    </message>
    <message>
        <source>A change could not be saved to the library.</source>
        <translation>Não foi possível salvar uma alteração na biblioteca.</translation>
    </message>
    <message>
        <source>A session could not be saved to the library. A copy was kept in the Sessions folder.</source>
        <translation>Não foi possível salvar uma sessão na biblioteca. Uma cópia foi mantida na pasta Sessions.</translation>
    </message>
    <message>
        <source>The library cannot be read and was left as it is. New sessions are saved as files until it is repaired.</source>
        <translation>Não é possível ler a biblioteca, e ela foi deixada como estava. Novas sessões são salvas como arquivos até que ela seja reparada.</translation>
    </message>
</context>
</TS>
