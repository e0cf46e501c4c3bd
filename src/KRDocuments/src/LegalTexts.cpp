// The built-in English texts of the terms of use and the privacy policy: the
// master copy. After changing a text here, run the export-legal build target,
// which writes resources/legal/en/*.md, and bring the translations in
// resources/legal/<code>/ up to date.
#include "KRDocuments/LegalDocument.h"

namespace kr {

// Gives the clauses of the terms of use in reading order, each with its number, title and body.
// The list is built at the first call and kept until the program ends, so callers may hold on to
// the reference. Numbers are not written in the table but follow from the position: inserting,
// moving or removing a clause renumbers those after it. The bodies never refer to another clause
// by number, so renumbering leaves no stale reference in the English text.
const QList<LegalDocument::Clause>& LegalDocument::termsClauses() {
    // The lambda runs at once and its result initialises the static. This lets the list be filled
    // in a loop and still be const afterwards. The language guarantees that the initialisation
    // happens once, even when several threads make the first call together; the others wait until
    // the list is complete.
    static const QList<Clause> clauses = [] {
        // Pairs of title and body. The compiler joins neighbouring literals without adding
        // anything, so the space between two words at a line break has to stand inside the quotes,
        // here at the end of the earlier line. A paragraph ends with "\n" and is followed by a
        // second "\n", which makes an empty line between paragraphs; a body with one paragraph has
        // neither. Line breaks in the source itself don't reach the text.
        const QList<QPair<QString, QString>> texts = {
            {QStringLiteral("On-device processing"),
             QStringLiteral(
                 "Kestrel Room captures audio, transcribes it, drafts briefings and translates "
                 "entirely on your computer. Your recordings, transcripts, briefings and "
                 "translations stay on this device: they are not sent to Fernhollow Works LLC or "
                 "to anyone else.")},
            {QStringLiteral("Recording consent"),
             QStringLiteral(
                 "Kestrel Room can record a call or meeting without joining it as a visible "
                 "participant, so the other people in it may not know that they are being "
                 "recorded. You are responsible for obtaining every consent the law requires "
                 "before you record.\n"
                 "\n"
                 "The rules differ from place to place. Some jurisdictions allow a conversation "
                 "to be recorded with the consent of one party; others, including several U.S. "
                 "states, require the consent of everyone taking part, and in the European Union "
                 "the GDPR applies to recordings of other people. Keeping a recording on your "
                 "device does not make it lawful.")},
            {QStringLiteral("No warranty; assistive output"),
             QStringLiteral(
                 "Kestrel Room is provided \"as is\", without warranties of any kind, express or "
                 "implied, including merchantability, fitness for a particular purpose and "
                 "non-infringement, to the extent the law allows.\n"
                 "\n"
                 "Transcripts, briefings and translations are made automatically. They are "
                 "assistive drafts that may contain errors or leave things out: review them "
                 "against the original recording before you rely on them. They are not legal, "
                 "medical or other professional advice.")},
            {QStringLiteral("Limitation of liability"),
             QStringLiteral(
                 "To the extent the law permits, Fernhollow Works LLC is not liable for any "
                 "indirect, incidental, special or consequential damages, or for any loss of "
                 "data, profits or revenue, arising from your use of Kestrel Room, including "
                 "from how you record or use recordings. Our total liability for any claim "
                 "relating to Kestrel Room or these terms is limited to the amount you paid for "
                 "Kestrel Room in the twelve months before the claim, or 50 U.S. dollars if that "
                 "is more.\n"
                 "\n"
                 "Nothing in these terms limits liability that the law does not allow to be "
                 "limited, such as liability for death or personal injury caused by negligence, "
                 "or for fraud.")},
            {QStringLiteral("Changes to these terms"),
             QStringLiteral(
                 "The terms that apply to you are the ones inside the version of Kestrel Room "
                 "you run. If we change them, the changed terms ship inside a new version and "
                 "apply from that version on; a version you have already installed keeps its own "
                 "terms.")},
            {QStringLiteral("Governing law and disputes"),
             QStringLiteral(
                 "These terms are governed by the law of the place where Fernhollow Works LLC "
                 "has its registered office, without regard to its conflict-of-law rules, and "
                 "the courts of that place decide disputes about them. If you are a consumer and "
                 "the law of the country where you live gives you the right, you may instead "
                 "bring a claim in the courts where you live, and you keep the protection of that "
                 "country's mandatory consumer law.")},
            {QStringLiteral("General"),
             QStringLiteral(
                 "If any part of these terms cannot be enforced, the rest stays in effect. These "
                 "terms are the whole agreement between you and Fernhollow Works LLC about "
                 "Kestrel Room. If we do not enforce a term at once, we have not given it up. You "
                 "may not transfer these terms to anyone else; we may transfer our side to "
                 "whoever takes over Kestrel Room.\n"
                 "\n"
                 "These terms are written in English. A translation is provided for convenience; "
                 "where it differs from the English text, the English text governs.")},
        };
        // Starts empty, which the numbering below relies on: anything put in beforehand would move
        // the first clause away from number 1.
        QList<Clause> list;
        // The number is taken from the size before the append. For the first pair the size is 0,
        // which gives 1; when "General" is reached, six clauses are in the list and it gets 7. The
        // cast is there because Qt 6 counts in qsizetype, which is wider than int on 64-bit
        // systems. The pairs are bound by reference, so the loop itself copies no strings.
        for (const auto& [title, body] : texts)
            list.append(Clause(int(list.size()) + 1, title, body));
        // The finished list becomes the static, while the table of pairs is destroyed with the
        // lambda's scope. From here on only the clauses are kept.
        return list;
    }();
    // Callers all see the same list and can't change it through the const reference. A caller that
    // needs its own version can copy the QList, which shares its data until one of the copies is
    // modified.
    return clauses;
}

// Gives the clauses of the privacy policy in reading order, without numbers. Several bodies state
// facts about the program: the update check runs only on request, a deleted session can be
// restored for 30 days, data lies under $XDG_DATA_HOME, and the watermark and the signed statement
// depend on a configured key. Whoever changes such behaviour has to change the matching clause
// too, or the policy becomes untrue.
const QList<LegalDocument::Clause>& LegalDocument::privacyClauses() {
    // This static is independent of the one for the terms: asking for one document doesn't build
    // the other, and each is initialised at its own first call.
    static const QList<Clause> clauses = [] {
        // The table has the same form as the one for the terms, and its order is the order of the
        // policy. The first pair introduces the rest, so it has to stay at the top. Some bodies
        // quote the interface, such as "Check for Updates…" and the path through the Help menu,
        // and should keep matching the wording shown there. The ellipsis in the former is a single
        // non-ASCII character, so the file must be saved and compiled as UTF-8. "Recording
        // consent" is also a title in the terms, so a title alone doesn't tell which document a
        // clause belongs to.
        const QList<QPair<QString, QString>> texts = {
            {QStringLiteral("Kestrel Room runs entirely on your device"),
             QStringLiteral("Kestrel Room does not collect, transmit or share your data. This "
                            "policy explains what that means in practice.")},
            {QStringLiteral("No data collection"),
             QStringLiteral(
                 "Kestrel Room has no analytics, no accounts, no advertising identifiers and no "
                 "tracking of any kind. Fernhollow Works LLC, its maker, never receives your "
                 "audio, transcripts, briefings, translations or usage statistics.")},
            {QStringLiteral("Everything you record stays on your device"),
             QStringLiteral(
                 "Kestrel Room records the source you choose on this device. Transcription runs "
                 "on the speech model installed with Kestrel Room, and briefings come from the "
                 "language model installed with it. Optional translation runs on the device too, "
                 "through a translation backend: an installed Apertium language pair or the same "
                 "local language model. None of it is ever transmitted.")},
            {QStringLiteral("Briefings are marked as written by AI"),
             QStringLiteral(
                 "The EU AI Act requires text written by AI to be marked as AI-generated. When "
                 "your copy of Kestrel Room has a watermark key configured, every briefing it "
                 "drafts carries an invisible watermark in its wording, added on your device "
                 "while the text is written. The watermark is statistical: it stays in the text "
                 "when you copy or export it unchanged, but editing, rewording or translating "
                 "the text weakens it, and a short text may carry too little of it to be "
                 "detected. A copy without a configured watermark key adds no watermark.\n"
                 "\n"
                 "In the same way, when a signing key is configured, a PDF that contains a "
                 "briefing carries a signed statement in its metadata, which also records when "
                 "the file was written, as told by your device's clock.\n"
                 "\n"
                 "The marks say only that Kestrel Room's AI wrote the briefing. They carry "
                 "nothing about you, your device or the recording, and adding them sends nothing "
                 "anywhere. Transcripts and translations are not marked.\n"
                 "\n"
                 "Researchers, regulators and journalists can ask us to check a file or a text; "
                 "our support page explains how. What they send is used only for that check and "
                 "deleted after we reply; we keep a record of who asked and of the finding, but "
                 "none of the content.")},
            {QStringLiteral("The update check is the only thing that uses the network"),
             QStringLiteral(
                 "The update check runs only when you choose \"Check for Updates…\": never on a "
                 "timer, at launch or in the background. It downloads one list of released "
                 "versions, a plain file that is the same for everyone. The request carries no "
                 "identifier, no version number and nothing about your device; whether a newer "
                 "version exists is worked out on your device. Kestrel Room never downloads or "
                 "installs an update itself: it opens the new version's download in your "
                 "browser.\n"
                 "\n"
                 "Adding a translation language asks your system's package manager to install "
                 "it. The package manager downloads it from your distribution's software "
                 "sources, as it does for any other package; nothing of your recordings or texts "
                 "is sent.")},
            {QStringLiteral("What the update server keeps"),
             QStringLiteral(
                 "The list of versions is a static file on a web server. Since the request "
                 "carries no identifier, nothing is recorded beyond what any web server sees: an "
                 "IP address and a time.")},
            {QStringLiteral("Where your data is stored"),
             QStringLiteral(
                 "Recordings and session data (transcripts, briefings and translations) are "
                 "stored only on this device, in Kestrel Room's data folder: "
                 "$XDG_DATA_HOME/KestrelRoom, which is usually ~/.local/share/KestrelRoom.\n"
                 "\n"
                 "Kestrel Room does not encrypt them itself. If you have set up full-disk or "
                 "home-folder encryption on your system, that protection applies to them as it "
                 "does to your other files. Anyone with access to your user account on this "
                 "device, and the device's administrators, can read them.")},
            {QStringLiteral("You are in control"),
             QStringLiteral(
                 "Deleting a session moves it, with its audio, to Recently Deleted. There you can "
                 "restore it for 30 days, until you delete it there, or until you empty Recently "
                 "Deleted; after that the session and its audio file are removed permanently, "
                 "not moved to your desktop's trash.\n"
                 "\n"
                 "Uninstalling Kestrel Room, or moving the program to the trash, does not remove "
                 "its data. Deleting Kestrel Room's data folder erases all recordings and "
                 "sessions.")},
            {QStringLiteral("System permissions"),
             QStringLiteral(
                 "Kestrel Room records one audio source at a time, the one you choose: system "
                 "audio (what your computer plays, taken from the sound server's monitor of the "
                 "output) or your microphone. It never records the contents of your screen.\n"
                 "\n"
                 "On Linux, the sound server (PulseAudio or PipeWire) gives the applications of "
                 "your desktop session access to audio devices. Kestrel Room only checks that "
                 "the source you chose is available. You can mute or turn off any device in your "
                 "desktop's own settings at any time, and where your desktop or sandbox manages "
                 "recording permissions, you can withdraw them there.")},
            {QStringLiteral("Recording consent"),
             QStringLiteral(
                 "Keeping your data on your device does not relieve you of any legal obligation "
                 "to obtain consent before recording other people. See the Terms of Use.")},
            {QStringLiteral("Changes to this policy"),
             QStringLiteral(
                 "If this policy changes, the changed policy ships inside a future version of "
                 "Kestrel Room. The policy is written in English. A translation is provided for "
                 "convenience; where it differs from the English text, the English text "
                 "governs.")},
            {QStringLiteral("Your rights"),
             QStringLiteral(
                 "Depending on where you live, you may have the right to ask for a copy of the "
                 "records we hold about you, to have them corrected or deleted, or to limit or "
                 "stop their use, and to complain to a data protection authority. Since Kestrel "
                 "Room sends us nothing, the only such records are the e-mails you send us.\n"
                 "\n"
                 "We do not sell or share personal information as California law defines those "
                 "terms. Kestrel Room is not directed at children under 13.")},
            {QStringLiteral("Who is responsible, and how to reach us"),
             QStringLiteral(
                 "Fernhollow Works LLC is the data controller for any e-mail you send us. Send "
                 "questions about this policy, and requests about what we hold, to the support "
                 "e-mail address given on the Kestrel Room support page (Help > Kestrel Room "
                 "Support).")},
        };
        // Takes the clauses in the order of the table. The size of this list plays no part in what
        // a clause contains, unlike in the terms.
        QList<Clause> list;
        // std::nullopt stands where the terms pass a number, so code that shows a clause must be
        // ready for one without a number. Adding or moving a pair changes only the order here; no
        // other clause is affected.
        for (const auto& [title, body] : texts)
            list.append(Clause(std::nullopt, title, body));
        // Ends the one-time build; later calls skip the lambda and go straight to the return
        // below.
        return list;
    }();
    // The reference points to the static, not to a temporary, and stays valid for as long as the
    // program runs normally. Code that runs during static destruction at exit should not rely on
    // it, since the list is destroyed then.
    return clauses;
}

} // namespace kr
