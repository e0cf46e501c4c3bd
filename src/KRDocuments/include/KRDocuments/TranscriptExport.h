#pragma once

#include "KRCore/Identifiers.h"
#include "KRInference/ContentWords.h"
#include "KRMarks/PDFMark.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace kr {
struct Session;
}

namespace kr {

// The documents a session is exported as: Markdown (a table layout for files,
// a stacked layout that the PDF is typeset from), plain text, the file name the
// save dialog proposes and the AI statement a PDF carries. Pure builders: they
// never fail, and a missing or blank part of the document leaves its section
// out. Safe on any thread; only `Language::interface()` reads process state.
class TranscriptExport {
public:
    TranscriptExport() = delete;

    // One stored session as the export sees it.
    struct Document {
        QString title;
        Date date;
        double duration = 0; // seconds
        QString transcript;
        // Only its emptiness counts: paragraphs were grouped while recording.
        std::vector<double> paragraphStarts;
        std::optional<QString> briefing; // Markdown
        std::optional<QString> translatedTranscript;
        std::optional<QString> translatedBriefing; // Markdown
        std::optional<QString> targetLanguage;     // printed unchanged
        friend bool operator==(const Document&, const Document&) = default;
    };

    struct Options {
        bool includeTranscript = true;
        bool includeBriefing = true;
        bool includeTranslation = false;
        bool includeDisclaimer = true;
        friend bool operator==(const Options&, const Options&) = default;
    };

    enum class Format { markdown, plainText, pdf };
    static const std::array<Format, 3>& allFormats();
    static QString rawValue(Format format);
    static std::optional<Format> format(QStringView rawValue);
    static QString fileExtension(Format format);
    // "Markdown…", "Plain Text…", "PDF…" in the interface language.
    static QString menuTitle(Format format);

    // How a section shows its translation: a two-column table (Markdown files)
    // or all originals, then a second heading with all translations (the PDF).
    enum class BilingualLayout { table, stacked };

    struct Pair {
        QString original;
        QString translation;
        friend bool operator==(const Pair&, const Pair&) = default;
    };

    // Who wrote a text of the document, which decides how Markdown carries
    // it: words a person or the recognizer wrote (title, transcript, its
    // translation) are escaped so that a Markdown reader shows them as they
    // are; the briefing is Markdown the model wrote; the document's own words
    // (headings, the date line, the notice) are written as they stand.
    enum class Source { spoken, markdown, fixed };

    // Where escaped text goes: a paragraph (line starts can open blocks), a
    // heading line (a trailing "#" would close it) or a table cell.
    enum class EscapeContext { block, heading, cell };
    // The text as Markdown that shows the same characters: "\", "`", "*",
    // "_", "[", "<", "~" and an "&" that would start a character reference
    // escaped everywhere; "#", ">", "-", "+", "=" and the "." or ")" of "1."
    // or "1)" escaped at a line start (every "#" in a heading); the spaces and
    // tabs that end a line before a line break dropped (two of them would make
    // a hard break). Line breaks stay (a cell's are escaped by `tableCell`).
    static QString escapedMarkdown(QStringView text, EscapeContext context = EscapeContext::block);

    // One piece of the stacked document as the PDF prints it: headings and
    // texts printed as they are (plain), Markdown (the briefing) rendered.
    struct Block {
        enum Kind { heading, plain, markdown, blank };
        Kind kind = blank;
        QString text;
        friend bool operator==(const Block&, const Block&) = default;
    };

    // The language documents are written in: its words, the BCP 47 locale of
    // the date line and of upper-cased headings, the time zone of the date line
    // (an IANA identifier; empty for the system's) and the name of an untitled
    // session.
    struct Language {
        ContentWords words;
        QString localeIdentifier;
        QString timeZone;
        QString untitledName;

        // The interface language, read once per process.
        static const Language& interface();
    };

    // The document of a stored session: its briefing and translated briefing
    // of kind "auto", its translation target as the target language.
    static Document document(const Session& session);
    // The session has a translated transcript that is present and not empty.
    static bool canExportTranslation(const Session& session);

    // Whole seconds (halves away from zero): "m:ss" below an hour, else
    // "h:mm:ss". A duration that is negative or not finite reads as 0.
    static QString durationLabel(double seconds);
    // Long date and short time, " · ", the duration label.
    static QString dateLine(const Document& document, const Language& language);

    static QString markdown(const Document& document, const Options& options,
                            BilingualLayout layout,
                            const Language& language = Language::interface());
    // The stacked layout's pieces, in the order `markdown(..., stacked)`
    // writes them; a plain block is one paragraph (it may hold line breaks).
    static std::vector<Block> stackedBlocks(const Document& document, const Options& options,
                                            const Language& language = Language::interface());
    static QString plainText(const Document& document, const Options& options,
                             const Language& language = Language::interface());
    static QString suggestedFileName(const Document& document, Format format,
                                     const Language& language = Language::interface());
    // The AI statement a PDF of the document carries; none without a briefing.
    static std::optional<PDFMark::Content> mark(const Document& document, const Options& options);
    static bool carriesBriefing(const Document& document, const Options& options);

    // Briefing headings one level down, outside code fences.
    static QString demotingHeadings(const QString& text);
    // The text cut at every blank line, pieces trimmed, empty ones dropped.
    static QStringList blocks(const QString& text);
    static std::vector<Pair> pairedBlocks(const QString& original, const QString& translation);
    static std::vector<Pair> pairedParagraphs(const QString& original, const QString& translation,
                                              bool wasGrouped);
    static QStringList section(const QString& heading, const std::vector<Pair>& pairs,
                               const QString& single, BilingualLayout layout,
                               const std::optional<QString>& targetLanguage,
                               const ContentWords& words, Source source = Source::markdown);
    static QStringList bilingualTable(const std::vector<Pair>& pairs,
                                      const std::optional<QString>& targetLanguage,
                                      const ContentWords& words, Source source = Source::markdown);
    static QStringList interleaved(const std::vector<Pair>& pairs);

    // A title as one line: line breaks (and the white space around them) become
    // one space; a title without line breaks is unchanged.
    static QString singleLineTitle(const QString& title);
    // A table cell: line ends normalised, "|" escaped, line breaks as "<br>".
    static QString tableCell(const QString& text);
    static constexpr qsizetype maxFileNameStemBytes = 200;
};

} // namespace kr
