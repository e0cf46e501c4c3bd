#include "KRTranscription/RepetitionLoop.h"

#include "KRCore/TextServices.h"

namespace kr::transcription {

namespace {
constexpr qsizetype minCopies = 5;
constexpr qsizetype maxUnit = 48;

char32_t firstScalar(const QString& character) {
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character[0].unicode();
}

bool isLetterOrNumber(const QString& character) {
    const char32_t c = firstScalar(character);
    return kr::text::isLetter(c) || kr::text::isNumber(c);
}

// How many copies of the unit of length `unit` at `start` follow one another
// from `start`; a partial copy at the end does not count.
qsizetype repeatCount(const QStringList& chars, qsizetype start, qsizetype unit) {
    qsizetype count = 1;
    for (qsizetype at = start + unit; at + unit <= chars.size(); at += unit) {
        for (qsizetype k = 0; k < unit; ++k) {
            if (chars[at + k] != chars[start + k])
                return count;
        }
        ++count;
    }
    return count;
}
} // namespace

QString RepetitionLoop::collapsed(const QString& text) {
    const QStringList chars = kr::text::graphemes(text);
    const qsizetype count = chars.size();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < count) {
        bool collapsedHere = false;
        if (i + minCopies <= count) {
            for (qsizetype len = 1; len <= maxUnit && i + minCopies * len <= count; ++len) {
                bool meaningful = false;
                for (qsizetype k = 0; k < len && !meaningful; ++k)
                    meaningful = isLetterOrNumber(chars[i + k]);
                if (!meaningful)
                    continue;
                const qsizetype copies = repeatCount(chars, i, len);
                if (copies >= minCopies) {
                    for (int twice = 0; twice < 2; ++twice)
                        for (qsizetype k = 0; k < len; ++k)
                            out += chars[i + k];
                    i += len * copies;
                    collapsedHere = true;
                    break;
                }
            }
        }
        if (!collapsedHere) {
            out += chars[i];
            ++i;
        }
    }
    return out;
}

std::vector<TranscriptSpan> RepetitionLoop::collapsing(std::span<const TranscriptSpan> spans) {
    std::vector<TranscriptSpan> out;
    out.reserve(spans.size());
    size_t i = 0;
    while (i < spans.size()) {
        size_t run = 1;
        while (i + run < spans.size() &&
               kr::text::canonicallyEqual(spans[i + run].text, spans[i].text))
            ++run;
        if (run < static_cast<size_t>(minCopies)) {
            out.insert(out.end(), spans.begin() + static_cast<std::ptrdiff_t>(i),
                       spans.begin() + static_cast<std::ptrdiff_t>(i + run));
        } else {
            out.push_back(spans[i]);
            const TranscriptSpan& second = spans[i + 1];
            out.emplace_back(second.text, second.startTime, spans[i + run - 1].endTime,
                             second.confidence);
        }
        i += run;
    }
    return out;
}

} // namespace kr::transcription
