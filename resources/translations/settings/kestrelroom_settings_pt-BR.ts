<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>Início instantâneo</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>Mantém o modelo de transcrição carregado para que as palavras apareçam assim que uma gravação começa, usando cerca de 800 MB a mais de memória enquanto o app está ocioso.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n segundo</numerusform>
            <numerusform>%n segundos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n minuto</numerusform>
            <numerusform>%n minutos</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>Parar após silêncio</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>Encerra uma gravação depois de não ouvir nada por esse tempo. O tempo em pausa não conta.</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>Mostrar tradução</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>Mostra a transcrição e o briefing lado a lado com uma tradução feita no dispositivo.</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>Intervalo de atualização da tradução</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>Intervalo de atualização da tradução: %n segundo</numerusform>
            <numerusform>Intervalo de atualização da tradução: %n segundos</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>Com que frequência os parágrafos mais recentes da tradução ao vivo são traduzidos de novo durante a gravação. Intervalos menores usam mais capacidade de processamento.</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>Requer um mecanismo de tradução</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>Reinicie o Kestrel Room para traduzir com o par de idiomas que você adicionou.</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>Gerenciar idiomas…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>Gravações armazenadas</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>Mostrar no gerenciador de arquivos</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>Não foi possível criar a pasta de gravações.</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>Nenhum gerenciador de arquivos conseguiu abrir a pasta de gravações.</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>Nenhuma gravação</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n gravação</numerusform>
            <numerusform>%n gravações</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Nível de entrada</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>Inicie o teste e fale no seu volume normal: o nível deve passar do meio do medidor sem ficar preso no final. O volume de entrada é ajustado nos ajustes de som.</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>Testar microfone</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>Parar teste</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>Abrir ajustes de som</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>Nenhum programa de ajustes de som foi encontrado. Instale um, como o Controle de volume do PulseAudio (pavucontrol), ou use os ajustes da sua área de trabalho.</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>Isolamento de voz</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>Concentra as gravações do microfone em quem estiver mais perto dele. O ruído de fundo constante é suprimido, o que também altera a gravação salva. Vozes mais distantes — uma TV, uma conversa do outro lado da sala — são filtradas da transcrição, mas a gravação as mantém.</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>Isto se aplica somente à fonte de entrada Microfone.</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>Seções</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>Escolha quais seções redigir para cada tipo de gravação.</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>Seções para</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>Incluir aviso nos arquivos exportados</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>Adiciona uma linha no final de um arquivo exportado dizendo que ele foi produzido por IA e deve ser conferido com a gravação.</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>Tamanho do texto do PDF</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt (Padrão)</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>Tamanho do texto do corpo em um PDF exportado. Títulos e espaçamentos acompanham essa escala.</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>PDFs exportados que contêm um briefing sempre trazem, nas informações do arquivo, uma marca que identifica o briefing como gerado por IA, como exigem as regras de transparência da UE.</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>Nenhum áudio, transcrição ou briefing sai deste dispositivo. A única coisa que usa a rede é a verificação de atualizações, e somente quando você pede; adicionar um idioma de tradução faz o download dele pelo gerenciador de pacotes do seu sistema.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Permissões</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>Conceder acesso</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Concedido</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>Não concedido</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Uma permissão precisa da sua atenção</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>Verificando a chave que assina as declarações de IA dos PDFs…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>PDFs exportados com um briefing trazem uma declaração de IA assinada.</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>Nenhuma chave de assinatura está configurada, então os PDFs exportados não trazem uma declaração de IA assinada.</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>A chave de assinatura em %1 não pode ser lida, então os PDFs exportados não trazem uma declaração de IA assinada.</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>Outros usuários podem ler o arquivo de chaves, então os PDFs exportados não trazem uma declaração de IA assinada. Torne-o privado com: chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>Nenhuma chave publicada da versão %1 está configurada, então os PDFs exportados não trazem uma declaração de IA assinada.</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>A chave de assinatura não corresponde à chave publicada da versão %1, então os PDFs exportados não trazem uma declaração de IA assinada.</translation>
    </message>
</context>
</TS>
