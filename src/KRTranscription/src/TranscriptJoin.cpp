#include "KRTranscription/TranscriptJoin.h"

#include "KRCore/TextServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr::transcription::TranscriptJoin {

namespace {
constexpr double freeStartWeight = 4.0; // read units an alignment may skip for free
constexpr double minimumScore = 2.0;    // an alignment below this is no match
constexpr double tailLookBack = 3.0;    // committed text before the window still compared
constexpr double minimumDuration = 0.02;

char32_t scalarAt(const QString& s, qsizetype pos) {
    const QChar c = s[pos];
    if (c.isHighSurrogate() && pos + 1 < s.size() && s[pos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[pos + 1]);
    return c.unicode();
}

// Scripts written without spaces between words: each character is a unit.
bool isSingleCharacterUnit(char32_t c) {
    if (kr::text::isIdeographic(c))
        return true;
    const auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    return in(0x3040, 0x30FF) || in(0x31F0, 0x31FF) || in(0xFF66, 0xFF9F) || in(0x0E00, 0x0EFF) ||
           in(0x1000, 0x109F) || in(0x1780, 0x17FF) || in(0x0F00, 0x0FFF);
}

bool isApostrophe(char32_t c) {
    return c == U'\'' || c == U'\u2019';
}

// Edit distance over characters, divided by the longer length, at most 1.
double differenceOf(const QStringList& a, const QStringList& b) {
    if (a == b)
        return 0;
    if (a.isEmpty() || b.isEmpty())
        return 1;
    if (a.size() == 1 && b.size() == 1)
        return 1;
    std::vector<qsizetype> row(static_cast<size_t>(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[static_cast<size_t>(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype up = row[static_cast<size_t>(j)];
            const qsizetype substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[static_cast<size_t>(j)] =
                std::min({up + 1, row[static_cast<size_t>(j - 1)] + 1, substitution});
            diagonal = up;
        }
    }
    const double distance = static_cast<double>(row[static_cast<size_t>(b.size())]);
    return std::min(1.0, distance / static_cast<double>(std::max(a.size(), b.size())));
}
} // namespace

std::vector<Unit> units(std::span<const TranscriptSpan> spans) {
    std::vector<Unit> out;
    for (size_t si = 0; si < spans.size(); ++si) {
        const TranscriptSpan& span = spans[si];
        const QString& text = span.text;
        const std::vector<qsizetype> bounds = kr::text::graphemeBoundaries(text);
        const auto n = static_cast<qsizetype>(bounds.size()) - 1;
        const double duration = span.endTime - span.startTime;
        const auto timeAt = [&](qsizetype k) {
            return span.startTime + duration * static_cast<double>(k) /
                                        static_cast<double>(std::max<qsizetype>(n, 1));
        };

        bool wordOpen = false;
        qsizetype wordOffset = 0;
        qsizetype wordPos = 0;
        const auto closeWord = [&](qsizetype endPos) {
            if (!wordOpen)
                return;
            wordOpen = false;
            out.push_back(Unit{kr::text::folded(text.mid(wordPos, endPos - wordPos)),
                               static_cast<int>(si), TextRange{wordPos, endPos}, timeAt(wordOffset),
                               1.0});
        };

        for (qsizetype k = 0; k < n; ++k) {
            const qsizetype pos = bounds[static_cast<size_t>(k)];
            const qsizetype next = bounds[static_cast<size_t>(k + 1)];
            const char32_t c = scalarAt(text, pos);
            if (isSingleCharacterUnit(c)) {
                closeWord(pos);
                const QString foldedChar = kr::text::folded(text.mid(pos, next - pos));
                QString key = kr::text::hantToHans(foldedChar);
                if (key.isEmpty())
                    key = foldedChar;
                out.push_back(
                    Unit{key, static_cast<int>(si), TextRange{pos, next}, timeAt(k), 0.5});
            } else if (kr::text::isLetter(c) || kr::text::isNumber(c)) {
                if (!wordOpen) {
                    wordOpen = true;
                    wordOffset = k;
                    wordPos = pos;
                }
            } else if (wordOpen && isApostrophe(c) && k + 1 < n &&
                       kr::text::isLetter(scalarAt(text, next))) {
                // A contraction stays one word.
            } else {
                closeWord(pos);
            }
        }
        closeWord(text.size());
    }
    return out;
}

double difference(const QString& a, const QString& b) {
    if (a == b)
        return 0;
    return differenceOf(kr::text::graphemes(a), kr::text::graphemes(b));
}

int cutIndex(std::span<const Unit> read, std::span<const Unit> tail, double committedEnd,
             double readingEnd, bool sameLanguage) {
    const auto n = read.size();
    const auto m = tail.size();
    if (m == 0)
        return 0;

    // Characters of every key, split once: the table compares each pair.
    std::vector<QStringList> readChars(n);
    std::vector<QStringList> tailChars(m);
    for (size_t c = 0; c < n; ++c)
        readChars[c] = kr::text::graphemes(read[c].key);
    for (size_t r = 0; r < m; ++r)
        tailChars[r] = kr::text::graphemes(tail[r].key);

    constexpr double none = -std::numeric_limits<double>::infinity();
    const size_t width = n + 1;
    std::vector<double> score((m + 1) * width, none);
    const auto at = [&](size_t r, size_t c) -> double& { return score[r * width + c]; };

    double prefixWeight = 0;
    for (size_t c = 0; c <= n; ++c) {
        if (c > 0)
            prefixWeight += read[c - 1].weight;
        if (prefixWeight > freeStartWeight)
            break;
        for (size_t r = 0; r <= m; ++r)
            at(r, c) = c == 0 ? 1.0 : 0.0;
    }

    for (size_t r = 1; r <= m; ++r) {
        const Unit& t = tail[r - 1];
        for (size_t c = 1; c <= n; ++c) {
            const Unit& u = read[c - 1];
            double similarity = 1;
            if (t.key != u.key)
                similarity =
                    std::min(1.0 - 2.0 * differenceOf(tailChars[r - 1], readChars[c - 1]), 0.0);
            double best = at(r, c);
            best = std::max(best, at(r - 1, c - 1) + std::max(t.weight, u.weight) * similarity);
            best = std::max(best, at(r - 1, c) - t.weight);
            best = std::max(best, at(r, c - 1) - u.weight);
            at(r, c) = best;
        }
    }

    double best = none;
    for (size_t c = 0; c <= n; ++c)
        best = std::max(best, at(m, c));

    if (best >= minimumScore) {
        int chosen = -1;
        double chosenDistance = 0;
        for (size_t c = 0; c <= n; ++c) {
            if (at(m, c) < best - 1e-9)
                continue;
            const double time = c < n ? read[c].time : readingEnd;
            const double distance = std::abs(time - committedEnd);
            if (chosen < 0 || distance < chosenDistance) {
                chosen = static_cast<int>(c);
                chosenDistance = distance;
            }
        }
        return chosen;
    }
    if (sameLanguage)
        return 0;
    for (size_t c = 0; c < n; ++c) {
        if (read[c].time >= committedEnd)
            return static_cast<int>(c);
    }
    return static_cast<int>(n);
}

std::vector<TranscriptSpan> newText(std::span<const TranscriptSpan> spans,
                                    std::span<const TranscriptSpan> committed, double windowStart,
                                    double committedEnd, bool sameLanguage) {
    const std::vector<Unit> read = units(spans);
    if (read.empty())
        return {};
    auto tailBegin = std::find_if(committed.begin(), committed.end(), [&](const TranscriptSpan& s) {
        return s.endTime >= windowStart - tailLookBack;
    });
    const std::vector<Unit> tail =
        units(std::span<const TranscriptSpan>(tailBegin, committed.end()));

    double readingEnd = committedEnd;
    if (!spans.empty()) {
        readingEnd = spans.front().endTime;
        for (const TranscriptSpan& s : spans)
            readingEnd = std::max(readingEnd, s.endTime);
    }

    const int k = cutIndex(read, tail, committedEnd, readingEnd, sameLanguage);
    if (k >= static_cast<int>(read.size()))
        return {};
    const Unit& u = read[static_cast<size_t>(k)];
    const auto i = static_cast<size_t>(u.span);
    std::vector<TranscriptSpan> result;
    result.reserve(spans.size() - i);
    result.emplace_back(spans[i].text.mid(u.range.begin), u.time, spans[i].endTime,
                        spans[i].confidence);
    result.insert(result.end(), spans.begin() + static_cast<std::ptrdiff_t>(i) + 1, spans.end());
    return following(result, committedEnd);
}

std::vector<TranscriptSpan> following(std::span<const TranscriptSpan> spans, double time) {
    std::vector<TranscriptSpan> out;
    out.reserve(spans.size());
    for (const TranscriptSpan& s : spans) {
        QString text = kr::text::trimmed(s.text);
        if (text.isEmpty())
            continue;
        const double start = std::max(s.startTime, time);
        const double end = std::max(s.endTime, start + minimumDuration);
        out.emplace_back(std::move(text), start, end, s.confidence);
    }
    return out;
}

SplitSpans split(std::span<const TranscriptSpan> spans, double time) {
    SplitSpans out;
    auto straddling = std::find_if(spans.begin(), spans.end(),
                                   [time](const TranscriptSpan& s) { return s.endTime > time; });
    if (straddling == spans.end()) {
        out.before.assign(spans.begin(), spans.end());
        return out;
    }
    out.before.assign(spans.begin(), straddling);
    const TranscriptSpan& span = *straddling;
    const std::vector<Unit> own = units(std::span<const TranscriptSpan>(&span, 1));
    auto at =
        std::find_if(own.begin(), own.end(), [time](const Unit& u) { return u.time >= time; });
    if (at == own.end()) {
        out.before.push_back(span);
    } else if (at == own.begin()) {
        out.after.push_back(span);
    } else {
        out.before.emplace_back(kr::text::trimmed(span.text.left(at->range.begin)), span.startTime,
                                at->time, span.confidence);
        out.after.emplace_back(span.text.mid(at->range.begin), at->time, span.endTime,
                               span.confidence);
    }
    out.after.insert(out.after.end(), straddling + 1, spans.end());
    return out;
}

} // namespace kr::transcription::TranscriptJoin
