#pragma once

#include "KRDocuments/TextRange.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace kr {

// Paragraphs of a transcript, the same everywhere a transcript is shown, searched,
// translated or exported. A transcript either carries its paragraphs (the
// recording produced paragraph starts, and blank lines separate them) or is one
// stream of sentences cut into paragraphs of five. Every paragraph is flowed onto
// one line and paragraphs are joined by one blank line.
//
// Characters are grapheme clusters (a CR LF pair is one character); ranges are
// UTF-16 offsets on character boundaries; paragraph ends are counted in
// characters. Pure functions: safe on any thread.
class TranscriptParagraphs {
public:
    TranscriptParagraphs() = delete;

    // "\n\n"
    static const QString& separator();
    // One character (grapheme cluster): ". ! ? 。 ！ ？ …" or a line feed.
    static bool isTerminator(QStringView character);
    // Any code point in U+4E00–9FFF, U+3000–30FF or U+FF00–FFEF.
    static bool isCJK(QStringView character);

    static std::vector<TextRange> sentences(const QString& text);
    static QStringList countedParagraphs(const QString& text);
    static QStringList carriedParagraphs(const QString& text);
    // The transcript rule: carried paragraphs when the text was grouped or holds
    // a blank line, counted ones otherwise.
    static QStringList paragraphs(const QString& text, bool wasGrouped);
    // The paragraphs joined by the separator; the text itself when it has none.
    static QString formattedTranscript(const QString& text, bool wasGrouped);
    // The pieces between separators, empty ones included (n separators give
    // n + 1 spans; an empty text gives none).
    static std::vector<TextRange> paragraphSpans(QStringView text);
    // Where the finished paragraphs end, in characters from the start.
    static std::vector<qsizetype> paragraphEnds(const QString& text, bool wasGrouped);
    static std::vector<qsizetype> carriedParagraphEnds(const QString& text);
    // A translation cut into at most as many paragraphs as the original has.
    static QString regrouped(const QString& translation, const QString& original);
    // The translation laid out to face a formatted original.
    static QString facing(const QString& original, const QString& translation);
    // paragraphs(facing(original, translation), wasGrouped) for an original of
    // `originalSpans` paragraph spans, without cutting the laid-out translation
    // again where that gives the same paragraphs.
    static QStringList facingParagraphs(qsizetype originalSpans, const QString& translation,
                                        bool wasGrouped);
    // A paragraph-aligned translation as shown; "" when it holds no text.
    static QString displayedAligned(const QString& translation);
    // One paragraph on one line: runs of white space become one space, and a run
    // without a plain space next to a CJK character vanishes.
    static QString flowed(QStringView text);
};

} // namespace kr
