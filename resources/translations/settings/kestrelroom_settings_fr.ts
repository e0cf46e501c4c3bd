<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>KestrelRoom</name>
    <message>
        <source>Instant Start</source>
        <translation>Démarrage instantané</translation>
    </message>
    <message>
        <source>Keeps the transcription model loaded so words appear as soon as a recording starts, using about 800 MB more memory while the app is idle.</source>
        <translation>Garde le modèle de transcription chargé pour que les mots apparaissent dès le début d’un enregistrement, au prix d’environ 800 Mo de mémoire en plus lorsque l’app est inactive.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Jamais</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n seconde</numerusform>
            <numerusform>%n secondes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message>
        <source>Stop after silence</source>
        <translation>Arrêter après un silence</translation>
    </message>
    <message>
        <source>Ends a recording once it has heard nothing for this long. Paused time doesn't count.</source>
        <translation>Arrête un enregistrement lorsqu’il n’a rien entendu pendant cette durée. Le temps en pause ne compte pas.</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>Afficher la traduction</translation>
    </message>
    <message>
        <source>Shows the transcript and briefing side by side with an on-device translation.</source>
        <translation>Affiche la transcription et la synthèse à côté d’une traduction réalisée sur l’appareil.</translation>
    </message>
    <message>
        <source>Translation refresh interval</source>
        <translation>Intervalle d’actualisation de la traduction</translation>
    </message>
    <message numerus="yes">
        <source>Translation refresh interval: %n seconds</source>
        <translation>
            <numerusform>Intervalle d’actualisation de la traduction : %n seconde</numerusform>
            <numerusform>Intervalle d’actualisation de la traduction : %n secondes</numerusform>
        </translation>
    </message>
    <message>
        <source>How often the newest paragraphs of the live translation are translated again while recording. Shorter intervals use more processing power.</source>
        <translation>Fréquence à laquelle les paragraphes les plus récents de la traduction en direct sont retraduits pendant l’enregistrement. Des intervalles plus courts demandent plus de puissance de calcul.</translation>
    </message>
    <message>
        <source>Requires a translation backend</source>
        <translation>Nécessite un moteur de traduction</translation>
    </message>
    <message>
        <source>Restart Kestrel Room to translate with the language pair you added.</source>
        <translation>Redémarrez Kestrel Room pour traduire avec la paire de langues ajoutée.</translation>
    </message>
    <message>
        <source>Manage Languages…</source>
        <translation>Gérer les langues…</translation>
    </message>
    <message>
        <source>Stored recordings</source>
        <translation>Enregistrements stockés</translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>The recordings folder couldn't be created.</source>
        <translation>Impossible de créer le dossier des enregistrements.</translation>
    </message>
    <message>
        <source>No file manager could open the recordings folder.</source>
        <translation>Aucun gestionnaire de fichiers n’a pu ouvrir le dossier des enregistrements.</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>Aucun enregistrement</translation>
    </message>
    <message numerus="yes">
        <source>%n recordings</source>
        <translation>
            <numerusform>%n enregistrement</numerusform>
            <numerusform>%n enregistrements</numerusform>
        </translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Niveau d’entrée</translation>
    </message>
    <message>
        <source>Start the test and speak at your normal volume: the level should reach past the middle of the meter without staying pinned at the end. Input volume is set in Sound Settings.</source>
        <translation>Lancez le test et parlez à votre volume habituel : le niveau doit dépasser le milieu de l’indicateur sans rester bloqué au maximum. Le volume d’entrée se règle dans les réglages du son.</translation>
    </message>
    <message>
        <source>Test Microphone</source>
        <translation>Tester le microphone</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>Arrêter le test</translation>
    </message>
    <message>
        <source>Open Sound Settings</source>
        <translation>Ouvrir les réglages du son</translation>
    </message>
    <message>
        <source>No sound settings program was found. Install one, such as PulseAudio Volume Control (pavucontrol), or use your desktop's settings.</source>
        <translation>Aucun programme de réglages du son n’a été trouvé. Installez-en un, comme le Contrôle du volume PulseAudio (pavucontrol), ou utilisez les réglages de votre bureau.</translation>
    </message>
    <message>
        <source>Voice Isolation</source>
        <translation>Isolement de la voix</translation>
    </message>
    <message>
        <source>Focuses microphone recordings on whoever is closest to the microphone. Steady background noise is suppressed, which also changes the saved recording. Voices farther away — a TV, a conversation across the room — are filtered out of the transcript, while the recording keeps them.</source>
        <translation>Concentre les enregistrements du microphone sur la personne la plus proche de celui-ci. Le bruit de fond constant est atténué, ce qui modifie aussi l’enregistrement sauvegardé. Les voix plus lointaines — une télévision, une conversation à l’autre bout de la pièce — sont filtrées de la transcription, mais l’enregistrement les conserve.</translation>
    </message>
    <message>
        <source>These apply to the Microphone input source only.</source>
        <translation>Ces réglages ne s’appliquent qu’à la source d’entrée Microphone.</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>Sections</translation>
    </message>
    <message>
        <source>Choose which sections to draft for each recording type.</source>
        <translation>Choisissez les sections à rédiger pour chaque type d’enregistrement.</translation>
    </message>
    <message>
        <source>Sections for</source>
        <translation>Sections pour</translation>
    </message>
    <message>
        <source>Include notice in exported files</source>
        <translation>Inclure l’avertissement dans les fichiers exportés</translation>
    </message>
    <message>
        <source>Adds a line at the end of an exported file saying it was produced by AI and should be checked against the recording.</source>
        <translation>Ajoute à la fin d’un fichier exporté une ligne indiquant qu’il a été produit par une IA et qu’il doit être vérifié par rapport à l’enregistrement.</translation>
    </message>
    <message>
        <source>PDF text size</source>
        <translation>Taille du texte PDF</translation>
    </message>
    <message>
        <source>%1 pt (Default)</source>
        <translation>%1 pt (par défaut)</translation>
    </message>
    <message>
        <source>Size of body text in an exported PDF. Headings and spacing scale with it.</source>
        <translation>Taille du texte courant d’un PDF exporté. Les titres et les espacements s’y adaptent.</translation>
    </message>
    <message>
        <source>Exported PDFs containing a briefing always carry a marker in their file information identifying the briefing as AI-generated, as EU transparency rules require.</source>
        <translation>Les PDF exportés contenant une synthèse portent toujours, dans leurs informations de fichier, un marqueur qui identifie la synthèse comme générée par IA, comme l’exigent les règles de transparence de l’UE.</translation>
    </message>
    <message>
        <source>No audio, transcript, or briefing leaves this device. The only thing that uses the network is the update check, and only when you ask for one; adding a translation language downloads it through your system's package manager.</source>
        <translation>Aucun audio, aucune transcription ni aucune synthèse ne quitte cet appareil. Seule la recherche de mises à jour utilise le réseau, et seulement lorsque vous la demandez ; l’ajout d’une langue de traduction la télécharge via le gestionnaire de paquets de votre système.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Autorisations</translation>
    </message>
    <message>
        <source>Grant Access</source>
        <translation>Autoriser l’accès</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Accordé</translation>
    </message>
    <message>
        <source>Not granted</source>
        <translation>Non accordé</translation>
    </message>
    <message>
        <source>A permission needs your attention</source>
        <translation>Une autorisation requiert votre attention</translation>
    </message>
    <message>
        <source>Checking the key that signs PDF AI statements…</source>
        <translation>Vérification de la clé qui signe les déclarations d’IA des PDF…</translation>
    </message>
    <message>
        <source>Exported PDFs with a briefing carry a signed AI statement.</source>
        <translation>Les PDF exportés contenant une synthèse portent une déclaration d’IA signée.</translation>
    </message>
    <message>
        <source>No signing key is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>Aucune clé de signature n’est configurée : les PDF exportés ne portent donc pas de déclaration d’IA signée.</translation>
    </message>
    <message>
        <source>The signing key in %1 can't be read, so exported PDFs carry no signed AI statement.</source>
        <translation>La clé de signature de %1 est illisible : les PDF exportés ne portent donc pas de déclaration d’IA signée.</translation>
    </message>
    <message>
        <source>The key file can be read by other users, so exported PDFs carry no signed AI statement. Make it private with: chmod 600 %1</source>
        <translation>D’autres utilisateurs peuvent lire le fichier de clés : les PDF exportés ne portent donc pas de déclaration d’IA signée. Rendez-le privé avec : chmod 600 %1</translation>
    </message>
    <message>
        <source>No published key of version %1 is configured, so exported PDFs carry no signed AI statement.</source>
        <translation>Aucune clé publiée de la version %1 n’est configurée : les PDF exportés ne portent donc pas de déclaration d’IA signée.</translation>
    </message>
    <message>
        <source>The signing key does not match the published key of version %1, so exported PDFs carry no signed AI statement.</source>
        <translation>La clé de signature ne correspond pas à la clé publiée de la version %1 : les PDF exportés ne portent donc pas de déclaration d’IA signée.</translation>
    </message>
</context>
</TS>
