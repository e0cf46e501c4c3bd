#pragma once

#include "KRTranscription/TranscriptSpan.h"

#include <QString>
#include <QStringList>
#include <span>
#include <utility>
#include <vector>

namespace kr::transcription {

// Finds where a new reading continues the committed text, so that audio read
// twice (the overlap before the committed point) is written once and nothing in
// between is lost. Texts are cut into units (words, or single characters of
// scripts written without spaces) that are aligned by a weighted edit distance.
// All operations are pure.
namespace TranscriptJoin {

// UTF-16 offsets [begin, end) into a span's text.
struct TextRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct Unit {
    QString key;       // folded (and for Han characters simplified) text, compared
    int span = 0;      // index of the span it comes from
    TextRange range;   // where it lies in that span's text
    double time = 0;   // estimated start, seconds
    double weight = 0; // 1 for a word, 0.5 for a single-character unit
    friend bool operator==(const Unit&, const Unit&) = default;
};

struct SplitSpans {
    std::vector<TranscriptSpan> before;
    std::vector<TranscriptSpan> after;
};

std::vector<Unit> units(std::span<const TranscriptSpan> spans);
// 0 for equal texts up to 1 for entirely different ones (character edit distance
// over the longer length).
double difference(const QString& a, const QString& b);
// Index of the first unit of read that is new relative to tail.
int cutIndex(std::span<const Unit> read, std::span<const Unit> tail, double committedEnd,
             double readingEnd, bool sameLanguage);
// The part of spans that follows the committed text, timed no earlier than
// committedEnd.
std::vector<TranscriptSpan> newText(std::span<const TranscriptSpan> spans,
                                    std::span<const TranscriptSpan> committed, double windowStart,
                                    double committedEnd, bool sameLanguage);
// Spans trimmed (empty ones dropped) and moved to start no earlier than time.
std::vector<TranscriptSpan> following(std::span<const TranscriptSpan> spans, double time);
// Spans divided at time; a span that straddles it is cut before its first unit
// estimated to start at or after time.
SplitSpans split(std::span<const TranscriptSpan> spans, double time);

} // namespace TranscriptJoin

} // namespace kr::transcription
