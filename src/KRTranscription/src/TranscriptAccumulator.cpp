#include "KRTranscription/TranscriptAccumulator.h"

#include "KRCore/TextServices.h"

#include <algorithm>

namespace kr::transcription {

namespace {
constexpr double spanTimeTolerance = 0.001;
constexpr double longParagraph = 45.0;  // always break after this long
constexpr double breakableAfter = 20.0; // never break before this long
constexpr double paragraphPause = 0.45;

// The last character of text that is not whitespace, or empty.
QString lastVisibleCharacter(const QString& text) {
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text[end - 1];
        char32_t scalar = c.unicode();
        qsizetype width = 1;
        if (c.isLowSurrogate() && end > 1 && text[end - 2].isHighSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[end - 2], c);
            width = 2;
        }
        if (!kr::text::isWhitespaceOrNewline(scalar))
            break;
        end -= width;
    }
    if (end == 0)
        return {};
    // Only the tail can hold the last cluster; a short look-back keeps this cheap
    // on long span texts.
    const qsizetype from = std::max<qsizetype>(0, end - 32);
    return kr::text::graphemeSuffix(text.mid(from, end - from), 1);
}

bool endsSentence(const QString& text) {
    const QString last = lastVisibleCharacter(text);
    return !last.isEmpty() && SpanParagraphs::terminators.contains(last);
}
} // namespace

SpanParagraphs::Grouped SpanParagraphs::grouped(std::span<const TranscriptSpan> spans) {
    Grouped out;
    if (spans.empty())
        return out;
    const TranscriptSpan& first = spans.front();
    out.text = first.text;
    out.paragraphStarts.push_back(first.startTime);
    double paragraphStart = first.startTime;
    double previousEnd = first.endTime;
    const QString* previousText = &first.text;
    for (size_t i = 1; i < spans.size(); ++i) {
        const TranscriptSpan& span = spans[i];
        const double length = previousEnd - paragraphStart;
        const bool opens =
            length >= longParagraph ||
            (length >= breakableAfter &&
             (span.startTime - previousEnd >= paragraphPause || endsSentence(*previousText)));
        if (opens) {
            out.text += separator;
            out.text += span.text;
            out.paragraphStarts.push_back(span.startTime);
            paragraphStart = span.startTime;
        } else {
            out.text += phraseGap;
            out.text += span.text;
        }
        previousEnd = span.endTime;
        previousText = &span.text;
    }
    return out;
}

void TranscriptAccumulator::append(const TranscriptSpan& span) {
    if (kr::text::trimmed(span.text).isEmpty())
        return;
    spans_.push_back(span);
}

void TranscriptAccumulator::append(std::span<const TranscriptSpan> spans) {
    for (const TranscriptSpan& s : spans)
        append(s);
}

void TranscriptAccumulator::apply(const TranscriptUpdate& update) {
    const double limit = update.replaceFromTime + spanTimeTolerance;
    std::erase_if(spans_, [limit](const TranscriptSpan& s) { return s.endTime > limit; });
    append(update.spans);
}

void TranscriptAccumulator::replaceAll(std::span<const TranscriptSpan> spans) {
    spans_.clear();
    append(spans);
}

double TranscriptAccumulator::transcribedThrough() const {
    double through = 0;
    bool any = false;
    for (const TranscriptSpan& s : spans_) {
        through = any ? std::max(through, s.endTime) : s.endTime;
        any = true;
    }
    return through;
}

QString TranscriptAccumulator::text() const {
    return SpanParagraphs::grouped(spans_).text;
}

SpanParagraphs::Grouped TranscriptAccumulator::grouped() const {
    return SpanParagraphs::grouped(spans_);
}

QString TranscriptAccumulator::text(double through) const {
    const double limit = through + spanTimeTolerance;
    auto end = std::find_if(spans_.begin(), spans_.end(),
                            [limit](const TranscriptSpan& s) { return s.endTime > limit; });
    return SpanParagraphs::grouped(std::span<const TranscriptSpan>(spans_.begin(), end)).text;
}

} // namespace kr::transcription
