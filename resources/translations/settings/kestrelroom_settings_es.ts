<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>Inicio instantáneo</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>Mantiene cargado el modelo de transcripción para que las palabras aparezcan en cuanto empieza una grabación, usando unos 800 MB más de memoria mientras la app está inactiva.</translation>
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
        <translation>Detener tras silencio</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>Termina una grabación cuando no ha oído nada durante este tiempo. El tiempo en pausa no cuenta.</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>Mostrar traducción</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>Muestra la transcripción y el informe junto a una traducción hecha en el dispositivo.</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>Intervalo de actualización de la traducción</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>Intervalo de actualización de la traducción: %n segundo</numerusform>
            <numerusform>Intervalo de actualización de la traducción: %n segundos</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>Cada cuánto se vuelven a traducir los párrafos más recientes de la traducción en directo mientras se graba. Los intervalos más cortos usan más capacidad de procesamiento.</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>Requiere un motor de traducción</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>Reinicia Kestrel Room para traducir con el par de idiomas que has añadido.</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>Gestionar idiomas…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>Grabaciones guardadas</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>Mostrar en el gestor de archivos</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>No se ha podido crear la carpeta de grabaciones.</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>Ningún gestor de archivos ha podido abrir la carpeta de grabaciones.</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>No hay grabaciones</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n grabación</numerusform>
            <numerusform>%n grabaciones</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Nivel de entrada</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>Inicia la prueba y habla a tu volumen normal: el nivel debería pasar de la mitad del medidor sin quedarse fijo al final. El volumen de entrada se ajusta en los ajustes de sonido.</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>Probar micrófono</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>Detener prueba</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>Abrir ajustes de sonido</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>No se ha encontrado ningún programa de ajustes de sonido. Instala uno, como el Control de volumen de PulseAudio (pavucontrol), o usa los ajustes de tu escritorio.</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>Aislamiento de voz</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>Centra las grabaciones del micrófono en quien esté más cerca de él. Se suprime el ruido de fondo constante, lo que también cambia la grabación guardada. Las voces más lejanas (un televisor, una conversación al otro lado de la sala) se filtran de la transcripción, pero la grabación las conserva.</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>Esto solo se aplica a la fuente de entrada Micrófono.</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>Secciones</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>Elige qué secciones se redactan para cada tipo de grabación.</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>Secciones para</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>Incluir aviso en los archivos exportados</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>Añade una línea al final de un archivo exportado que indica que lo ha producido la IA y que conviene cotejarlo con la grabación.</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>Tamaño del texto del PDF</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt (predeterminado)</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>Tamaño del texto principal de un PDF exportado. Los títulos y los espacios se ajustan en proporción.</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>Los PDF exportados que contienen un informe siempre llevan en la información del archivo una marca que identifica el informe como generado por IA, como exigen las normas de transparencia de la UE.</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>Ningún audio, transcripción ni informe sale de este dispositivo. Lo único que usa la red es la búsqueda de actualizaciones, y solo cuando tú la pides; al añadir un idioma de traducción, el gestor de paquetes de tu sistema lo descarga.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Permisos</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>Conceder acceso</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Concedido</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>No concedido</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Un permiso requiere tu atención</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>Comprobando la clave que firma las declaraciones de IA de los PDF…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>Los PDF exportados con un informe llevan una declaración de IA firmada.</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>No hay ninguna clave de firma configurada, así que los PDF exportados no llevan una declaración de IA firmada.</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>No se puede leer la clave de firma de %1, así que los PDF exportados no llevan una declaración de IA firmada.</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>Otros usuarios pueden leer el archivo de claves, así que los PDF exportados no llevan una declaración de IA firmada. Hazlo privado con: chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>No hay configurada ninguna clave publicada de la versión %1, así que los PDF exportados no llevan una declaración de IA firmada.</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>La clave de firma no coincide con la clave publicada de la versión %1, así que los PDF exportados no llevan una declaración de IA firmada.</translation>
    </message>
</context>
</TS>
