#pragma once

#include <QString>

namespace kr::ui {

// The live transcript as paragraphs (TranscriptParagraphs::formattedTranscript),
// worked out again only behind its last paragraph separator: a paragraph's
// shape depends on nothing outside it, so while the text before the separator
// stays as it was, its paragraphs are kept and only the tail is flowed.
class LiveTranscriptFormat {
public:
    QString formatted(const QString& text, bool wasGrouped);

private:
    QString text_;
    // Just after the last separator of text_ (0 without one), and the
    // paragraphs before it, flowed and joined.
    qsizetype stable_ = 0;
    QString head_;
};

} // namespace kr::ui
