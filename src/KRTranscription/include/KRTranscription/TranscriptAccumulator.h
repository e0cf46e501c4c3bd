#pragma once

#include "KRTranscription/TranscriptSpan.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace kr::transcription {

// Turns spans into one text with paragraph breaks and each paragraph's start.
namespace SpanParagraphs {

inline const QString separator = QStringLiteral("\n\n");
inline const QString phraseGap = QStringLiteral(" ");
// Characters that end a sentence.
inline const QStringList terminators = {QStringLiteral("."),      QStringLiteral("!"),
                                        QStringLiteral("?"),      QStringLiteral("\u3002"),
                                        QStringLiteral("\uFF01"), QStringLiteral("\uFF1F"),
                                        QStringLiteral("\u2026")};

struct Grouped {
    QString text;
    std::vector<double> paragraphStarts;
    friend bool operator==(const Grouped&, const Grouped&) = default;
};

Grouped grouped(std::span<const TranscriptSpan> spans);

} // namespace SpanParagraphs

// The live transcript of one recording: spans in time order, changed by the
// streaming transcriber's updates.
class TranscriptAccumulator {
public:
    const std::vector<TranscriptSpan>& spans() const { return spans_; }

    // Spans whose text is only whitespace are not kept.
    void append(const TranscriptSpan& span);
    void append(std::span<const TranscriptSpan> spans);
    void apply(const TranscriptUpdate& update);
    void replaceAll(std::span<const TranscriptSpan> spans);

    double transcribedThrough() const;
    QString text() const;
    SpanParagraphs::Grouped grouped() const;
    // The text of the leading spans up to the first one ending later than time.
    QString text(double through) const;
    bool isEmpty() const { return spans_.empty(); }

private:
    std::vector<TranscriptSpan> spans_;
};

} // namespace kr::transcription
