/*
 * Translates text line by line through a text-generating engine. Markdown prefixes are set aside,
 * and the words of the lines become paragraphs, cut to size where needed and sent in batches as
 * parts numbered with [[n]] markers. A batch reply is split at its markers; one that was cut off
 * or does not match is asked again in halves, down to one part and, if that was cut off, down to
 * single sentences. Results keep the order and number of the inputs, which is what lets the
 * callers join pieces and put the prefixes back.
 */
#include "KRTranslation/QwenTranslator.h"

#include "KRCore/Cancellation.h"
#include "KRCore/TextServices.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace kr::translation {

namespace {

// A [[n]] marker in a reply, with offsets in UTF-16 units. A part's text runs from the end of its
// marker to the start of the next.
struct FoundMarker {
    int number = 0;
    qsizetype start = 0; // of "[["
    qsizetype end = 0;   // just after "]]"
};

// Joins a surrogate pair into one code point and sets width to the units it took. A lone surrogate
// comes back as it is with width 1. The index must lie inside s.
char32_t codePointAt(QStringView s, qsizetype i, qsizetype* width) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    *width = 1;
    return c.unicode();
}

// Scans from left to right for "[[", a run of digits and "]]" with nothing between them. For
// "[[12]]" at offset 0 the digits end at 4, and the marker is stored as number 12, start 0, end 6.
std::vector<FoundMarker> markerRanges(const QString& reply) {
    std::vector<FoundMarker> found;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = reply.indexOf(QStringLiteral("[["), from);
        if (open < 0)
            break;
        qsizetype i = open + 2;
        bool ascii = true;
        while (i < reply.size()) {
            qsizetype width = 1;
            const char32_t cp = codePointAt(reply, i, &width);
            if (!text::isNumber(cp))
                break;
            // A numeral outside 0 to 9 does not end the run but spoils it: the run is read to its
            // end and then refused as a marker.
            ascii = ascii && cp >= u'0' && cp <= u'9';
            i += width;
        }
        bool ok = false;
        // toInt clears ok for an empty run or one too large for an int, so such brackets stay
        // ordinary text.
        const int number = ascii ? reply.mid(open + 2, i - open - 2).toInt(&ok) : 0;
        if (i > open + 2 && ok && QStringView(reply).mid(i, 2) == u"]]") {
            found.push_back({number, open, i + 2});
            from = i + 2;
        } else {
            // The search resumes just after the refused brackets, so in "[[x [[2]]" the marker 2
            // is still found.
            from = open + 2;
        }
    }
    return found;
}

// What each numbered part adds to a batch besides its text.
constexpr qsizetype partOverheadChars = 8;
constexpr qsizetype partOverheadTokens = 6;

// Languages that write without spaces between words.
bool joinsWithoutSpace(const TranslationLanguage& target) {
    // The first two characters decide, so zh-Hant is treated like zh.
    const QString code = target.identifier().left(2);
    return code == u"zh" || code == u"ja";
}

QString joinerFor(const TranslationLanguage& target) {
    return joinsWithoutSpace(target) ? QString() : QStringLiteral(" ");
}

// Tells which scalars the token estimate counts as a whole token: kana, CJK ideographs and Hangul
// syllables. Others count as a third.
bool isDense(char32_t cp) {
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF) || (cp >= 0xAC00 && cp <= 0xD7AF);
}

// The size of a slice of text in both budgets' units, kept as sums so that
// slices can be added without recounting: characters, and the scalars the
// token estimate counts whole and by thirds.
struct Cost {
    qsizetype characters = 0;
    qsizetype dense = 0;
    qsizetype other = 0;

    static Cost of(QStringView s) {
        Cost c;
        c.characters = text::graphemeCount(s.toString());
        for (char32_t cp : s.toUcs4()) {
            if (isDense(cp))
                ++c.dense;
            else
                ++c.other;
        }
        return c;
    }
    // The thirds are rounded up on the sum, not per slice. With 5 dense and 4 other scalars this
    // is 5 + (4 + 2) / 3 = 7, and two slices of one other scalar each make 1 token together, not
    // 2. Adding the token counts of slices would therefore give too much.
    qsizetype tokens() const { return dense + (other + 2) / 3; }
    Cost operator+(const Cost& b) const {
        return {characters + b.characters, dense + b.dense, other + b.other};
    }
};

// Both limits are inclusive, and a slice must meet both to be admitted.
struct PartLimits {
    qsizetype characters;
    qsizetype tokens;
    bool admit(const Cost& c) const { return c.characters <= characters && c.tokens() <= tokens; }
};

// Ordered from coarse to fine. packSlices reaches the next finer cut by adding 1 to the value, so
// the order matters and characters must stay last.
enum class Cut { sentences, words, characters };

std::vector<qsizetype> boundaries(const QString& s, Cut cut) {
    switch (cut) {
    case Cut::sentences:
        return text::sentenceBoundaries(s);
    case Cut::words:
        return text::wordBoundaries(s);
    case Cut::characters:
        break;
    }
    return text::graphemeBoundaries(s);
}

// Appends to `out` the slices [from, to) of s, each within the limits, cut at
// the boundaries of `cut` and packed greedily; a unit over the limits alone is
// cut at the next finer boundaries. Slices are cut from s as it is, so joined
// they give s back.
void packSlices(const QString& s, qsizetype from, qsizetype to, Cut cut, const PartLimits& limits,
                std::vector<std::pair<qsizetype, qsizetype>>& out) {
    // Boundaries are found in the piece alone, so the offsets below count from its start; from is
    // added back when a slice is stored.
    const QString piece = s.mid(from, to - from);
    std::vector<qsizetype> bounds = boundaries(piece, cut);
    qsizetype start = -1; // of the slice being packed, in piece
    qsizetype end = 0;
    Cost packed;
    // Stores the open slice, if there is one, and resets the sums. With no slice open it stores
    // nothing, so it is harmless to call again.
    auto close = [&] {
        if (start >= 0)
            out.emplace_back(from + start, from + end);
        start = -1;
        packed = {};
    };
    for (size_t i = 1; i < bounds.size(); ++i) {
        const qsizetype b = bounds[i - 1], e = bounds[i];
        const Cost unit = Cost::of(QStringView(piece).mid(b, e - b));
        // The open slice is stored before the oversized unit is cut further; otherwise the slices
        // of that unit would come ahead of text that precedes it.
        if (!limits.admit(unit)) {
            close();
            // A single character is never over the limits that matter here.
            if (cut == Cut::characters)
                out.emplace_back(from + b, from + e);
            else
                packSlices(s, from + b, from + e, static_cast<Cut>(static_cast<int>(cut) + 1),
                           limits, out);
            continue;
        }
        // With a limit of 10 characters and units of 6, 3 and 4, the first two are packed to 9;
        // the third would make 13, so it opens a new slice.
        if (start >= 0 && !limits.admit(packed + unit))
            close();
        if (start < 0)
            start = b;
        end = e;
        packed = packed + unit;
    }
    // The loop stores a slice when a later unit forces it, so the last one is still open here.
    close();
}

// The text's sentences in two halves, cut at the sentence end nearest to its
// middle; none when it is one sentence.
std::optional<std::pair<QString, QString>> halvesAtSentenceEnd(const QString& s) {
    const std::vector<qsizetype> bounds = text::sentenceBoundaries(s);
    qsizetype best = -1;
    // The first and last boundaries are left out, since a cut there would leave one side empty.
    for (size_t i = 1; i + 1 < bounds.size(); ++i) {
        const qsizetype at = bounds[i];
        // Both sides must hold more than blanks. Each half is then shorter than s, which is what
        // ends the repeated halving in translateBatch.
        if (text::trimmed(s.left(at)).isEmpty() || text::trimmed(s.mid(at)).isEmpty())
            continue;
        // Distances are in UTF-16 units. For a text of 100 with sentence ends at 30 and 60, the
        // distances are 20 and 10, so 60 wins; on a tie the earlier end stays.
        if (best < 0 || std::abs(at - s.size() / 2) < std::abs(best - s.size() / 2))
            best = at;
    }
    if (best < 0)
        return std::nullopt;
    return std::pair{text::trimmed(s.left(best)), text::trimmed(s.mid(best))};
}

// Treats an automatic source like no source, so the prompt does not name a language the caller has
// not stated.
std::optional<TranslationLanguage> statedSource(const std::optional<TranslationLanguage>& source) {
    if (source && !source->isAuto())
        return source;
    return std::nullopt;
}

} // namespace

// MARK: prompts and parsing

QString QwenTranslator::languageName(const TranslationLanguage& language) {
    return language.promptName();
}

qsizetype QwenTranslator::outputTokenEstimate(const QString& text) {
    qsizetype ideographic = 0, other = 0;
    for (char32_t cp : text.toUcs4()) {
        if (isDense(cp))
            ++ideographic;
        else
            ++other;
    }
    // The same formula as Cost::tokens; the two must agree, or parts cut to fit by one would be
    // over the budget by the other.
    return ideographic + (other + 2) / 3;
}

// Groups neighbouring paragraphs into half-open index ranges, charging each the marker overhead.
// With maxChars 100, a roomy token budget and three paragraphs of 40 characters, each costs 48:
// two make 96, the third would make 144, so the ranges are [0, 2) and [2, 3).
std::vector<std::pair<qsizetype, qsizetype>>
QwenTranslator::batches(const QStringList& paragraphs, qsizetype maxChars, qsizetype maxTokens) {
    std::vector<std::pair<qsizetype, qsizetype>> out;
    qsizetype start = 0, chars = 0, tokens = 0;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const qsizetype c = text::graphemeCount(paragraphs[i]) + partOverheadChars;
        const qsizetype t = outputTokenEstimate(paragraphs[i]) + partOverheadTokens;
        // The test i > start gives a paragraph that is over the budget by itself its own batch,
        // instead of storing an empty range.
        if (i > start && (chars + c > maxChars || tokens + t > maxTokens)) {
            out.emplace_back(start, i);
            start = i;
            chars = 0;
            tokens = 0;
        }
        chars += c;
        tokens += t;
    }
    if (start < paragraphs.size())
        out.emplace_back(start, paragraphs.size());
    return out;
}

// The marker rules stated here are the ones parts() checks in the reply, so the two should change
// together.
QString QwenTranslator::systemPrompt(const TranslationLanguage& target) {
    const QString name = languageName(target);
    return QStringLiteral("You are a professional translator. Translate the user's text into ") +
           name +
           QStringLiteral(". Output ONLY the translation — no preamble, explanations, quotes, or "
                          "notes. Preserve meaning, tone, names, numbers, and technical "
                          "terminology exactly. Do not summarize, add, or omit. If a passage is "
                          "already in ") +
           name +
           QStringLiteral(", keep it as-is.\n\nThe text arrives in numbered parts. Reproduce every "
                          "marker line exactly as given, in the same order, with that part's "
                          "translation under it. Never merge, split, reorder, renumber, or drop a "
                          "part, and never leave one empty. Translate each part as flowing prose, "
                          "reading the other parts for context so that wording and terminology "
                          "stay consistent across them.");
}

QString QwenTranslator::partsPrompt(const QStringList& paragraphs,
                                    const std::optional<TranslationLanguage>& source,
                                    const TranslationLanguage& target) {
    const qsizetype n = paragraphs.size();
    QString prompt = QStringLiteral("Translate the following ") + QString::number(n) +
                     QStringLiteral(" numbered ") +
                     (n == 1 ? QStringLiteral("part") : QStringLiteral("parts"));
    if (const auto stated = statedSource(source))
        prompt += QStringLiteral(" from ") + languageName(*stated);
    prompt += QStringLiteral(" into ") + languageName(target) +
              QStringLiteral(", keeping every marker:\n\n");
    // Numbering starts at 1 in each request, whatever the position of the batch in the whole text;
    // parts() expects the same.
    QStringList numbered;
    for (qsizetype k = 0; k < n; ++k)
        numbered << QStringLiteral("[[") + QString::number(k + 1) + QStringLiteral("]]\n") +
                        paragraphs[k];
    return prompt + numbered.join(QStringLiteral("\n\n"));
}

// Accepts a reply only if its markers run from 1 to the expected number in order and no part is
// empty. One missing or swapped marker refuses the whole reply, because the texts could then
// belong to the wrong paragraphs. Anything ahead of the first marker is dropped.
std::optional<QStringList> QwenTranslator::parts(const QString& reply, qsizetype expecting) {
    const std::vector<FoundMarker> markers = markerRanges(reply);
    if (static_cast<qsizetype>(markers.size()) != expecting)
        return std::nullopt;
    QStringList out;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].number != static_cast<int>(i) + 1)
            return std::nullopt;
        const qsizetype end = i + 1 < markers.size() ? markers[i + 1].start : reply.size();
        const QString part = oneParagraph(reply.mid(markers[i].end, end - markers[i].end));
        if (part.isEmpty())
            return std::nullopt;
        out << part;
    }
    return out;
}

// Removes the markers and keeps the text around them, for a single part whose reply parts()
// refused.
QString QwenTranslator::strippingMarkers(const QString& text) {
    const std::vector<FoundMarker> markers = markerRanges(text);
    if (markers.empty())
        return text;
    QString out;
    qsizetype from = 0;
    for (const auto& m : markers) {
        out += QStringView(text).mid(from, m.start - from);
        from = m.end;
    }
    out += QStringView(text).mid(from);
    return out;
}

// Trims the lines and drops blank ones, so "A\r\n\r\nB" becomes "A\nB". Text of blanks alone gives
// an empty string, which parts() takes as a missing translation.
QString QwenTranslator::oneParagraph(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        const QString line = text::trimmedHorizontally(QStringView(text).mid(start, end - start));
        if (!line.isEmpty())
            lines << line;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text::isLineBreak(text[i].unicode()))
            continue;
        take(i);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    take(text.size());
    return lines.join(u'\n');
}

// MARK: Markdown lines

namespace {

qsizetype runOf(QStringView s, qsizetype from, QChar c) {
    qsizetype i = from;
    while (i < s.size() && s[i] == c)
        ++i;
    return i - from;
}

// The length of the structural prefix of a line (after its indentation).
qsizetype markerLength(QStringView rest) {
    // Measures a heading, bullet or list number together with the spaces after it: "## Title"
    // gives 3, "- item" gives 2 and "12. x" gives 4. Without a space after the sign the result is
    // 0, so "#tag", "**bold**" and "3.5 m" stay whole as words to translate.
    if (rest.isEmpty())
        return 0;
    const QChar first = rest[0];
    if (first == u'#') {
        const qsizetype hashes = runOf(rest, 0, u'#');
        const qsizetype spaces = runOf(rest, hashes, u' ');
        return spaces == 0 ? 0 : hashes + spaces;
    }
    if (first == u'-' || first == u'*' || first == u'+' || first == QChar(0x2022)) {
        const qsizetype spaces = runOf(rest, 1, u' ');
        return spaces == 0 ? 0 : 1 + spaces;
    }
    // Counts UTF-16 units, not digits, since the value is used as an offset into rest.
    qsizetype digits = 0;
    while (digits < rest.size()) {
        qsizetype width = 1;
        const char32_t cp = codePointAt(rest, digits, &width);
        if (!text::isNumber(cp))
            break;
        digits += width;
    }
    if (digits > 0 && digits < rest.size() && (rest[digits] == u'.' || rest[digits] == u')')) {
        const qsizetype spaces = runOf(rest, digits + 1, u' ');
        return spaces == 0 ? 0 : digits + 1 + spaces;
    }
    return 0;
}

} // namespace

// Splits a line into what is kept as it is and what is translated. "  - item" has indentation 2
// and prefix 2, so marker is "  - " and words is "item".
QwenTranslator::MarkdownLine::MarkdownLine(const QString& line) {
    qsizetype indent = 0;
    while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
        ++indent;
    const QStringView rest = QStringView(line).mid(indent);
    const qsizetype prefix = markerLength(rest);
    marker = line.left(indent + prefix);
    words = text::trimmedHorizontally(rest.mid(prefix));
}

// Counts the lines that have words, the same ones translate() sends as paragraphs, so its progress
// counts can be set against this total.
int QwenTranslator::progressTotal(const QString& markdown) {
    int total = 0;
    for (const QString& line : markdown.split(u'\n'))
        if (!MarkdownLine(line).words.isEmpty())
            ++total;
    return total;
}

// MARK: translating

QCoro::Task<QStringList> QwenTranslator::translateBatch(QStringList batch, QString system,
                                                        std::optional<TranslationLanguage> source,
                                                        TranslationLanguage target,
                                                        std::function<void(int)> onPartial,
                                                        std::stop_token stop) {
    // Checked first so that a stopped request does not start a generation, which matters for the
    // repeated calls on halves below.
    throwIfCancelled(stop);
    const qsizetype n = batch.size();
    TextStream stream =
        engine_->generate(system, partsPrompt(batch, source, target), maxOutputTokens);
    // A stop wakes the reader that waits for the next piece.
    std::stop_callback onStop(stop, [queue = stream.queue()] { queue.cancel(); });
    QString reply;
    int reported = 0;
    while (auto piece = co_await stream.next()) {
        throwIfCancelled(stop);
        reply += *piece;
        if (onPartial) {
            // The whole reply is searched again for each piece, because a marker may arrive split
            // over two pieces.
            const int markers = static_cast<int>(markerRanges(reply).size());
            // The part after the newest marker is still being written, so 3 markers mean 2
            // finished parts.
            const int done = std::max(markers - 1, 0);
            if (done != reported) {
                reported = done;
                onPartial(done);
            }
        }
    }
    // A stop may end the loop instead of throwing inside it; this keeps an unfinished reply from
    // being read as a full one.
    throwIfCancelled(stop);
    // A reply that stopped at the cap is cut off however well it parses: its
    // last part would pass for a whole translation.
    const bool cutOff = stream.reachedTokenLimit();
    if (!cutOff)
        if (auto parsed = parts(reply, n))
            co_return *parsed;
    // Asks again for each half, so 5 parts become 2 and 3, and a bad reply costs only its own
    // half. The halves get no onPartial, as their counts would start at 0 again; translateParts
    // reports once the batch is done.
    if (n > 1) {
        const qsizetype half = n / 2;
        auto first = translateBatch(batch.mid(0, half), system, source, target, {}, stop);
        QStringList out = co_await std::move(first);
        auto second = translateBatch(batch.mid(half), system, source, target, {}, stop);
        out += co_await std::move(second);
        co_return out;
    }
    // A complete reply to a single part is kept even when its marker is missing or wrong, since
    // there is no other part to confuse it with.
    if (!cutOff)
        co_return QStringList{oneParagraph(strippingMarkers(reply))};
    // One part whose translation was longer than a reply may be: its two
    // halves are asked for on their own, down to a single sentence. A
    // sentence that still does not fit comes back empty, not cut, so that the
    // caller fills it from elsewhere rather than showing half of it.
    const auto halves = halvesAtSentenceEnd(batch.first());
    if (!halves)
        co_return QStringList{QString()};
    auto first = translateBatch({halves->first}, system, source, target, {}, stop);
    const QStringList firstHalf = co_await std::move(first);
    auto second = translateBatch({halves->second}, system, source, target, {}, stop);
    const QStringList secondHalf = co_await std::move(second);
    const QString firstText = firstHalf.value(0), secondText = secondHalf.value(0);
    // One empty half empties the whole part, so a translation with a gap is not taken for a
    // complete one.
    if (firstText.isEmpty() || secondText.isEmpty())
        co_return QStringList{QString()};
    co_return QStringList{firstText + joinerFor(target) + secondText};
}

QStringList QwenTranslator::partsOfParagraph(const QString& paragraph) {
    // The overhead that batches() adds per part is taken off first, so a part at the limit still
    // fits a batch of its own.
    const PartLimits limits{maxChunkChars - partOverheadChars, maxBatchTokens - partOverheadTokens};
    if (limits.admit(Cost::of(paragraph)))
        return {paragraph};
    // Cut at the sentence ends of whatever script the paragraph is in (the
    // briefing chunker knows only ".", "!" and "?", and would cut a Chinese
    // paragraph inside a word), a sentence too long alone at its words.
    std::vector<std::pair<qsizetype, qsizetype>> slices;
    packSlices(paragraph, 0, paragraph.size(), Cut::sentences, limits, slices);
    QStringList parts;
    for (const auto& [from, to] : slices) {
        const QString part = text::trimmed(paragraph.mid(from, to - from));
        if (!part.isEmpty())
            parts << part;
    }
    // Gives a paragraph at least one part even if trimming left nothing; translateParagraphs
    // relies on that when it compares counts.
    if (parts.isEmpty())
        parts << paragraph;
    return parts;
}

QCoro::Task<QStringList> QwenTranslator::translateParts(QStringList parts, QString system,
                                                        std::optional<TranslationLanguage> source,
                                                        TranslationLanguage target,
                                                        Progress onProgress, std::stop_token stop) {
    QStringList results;
    // The highest count reported so far: a late or lower count is never passed on.
    auto highWater = std::make_shared<int>(0);
    for (const auto& [first, last] : batches(parts, maxChunkChars, maxBatchTokens)) {
        // Parts finished by earlier batches. A batch counts from 0, so with base 4 a partial count
        // of 2 is passed on as 6.
        const int base = static_cast<int>(results.size());
        std::function<void(int)> onPartial;
        if (onProgress) {
            onPartial = [highWater, base, onProgress](int done) {
                const int total = base + done;
                if (total > *highWater) {
                    *highWater = total;
                    onProgress(total);
                }
            };
        }
        auto batch =
            translateBatch(parts.mid(first, last - first), system, source, target, onPartial, stop);
        results += co_await std::move(batch);
        // Counts the batch's last part, which no later marker shows as finished, and the parts of
        // batches that were asked again in halves.
        if (results.size() > *highWater) {
            *highWater = static_cast<int>(results.size());
            if (onProgress)
                onProgress(*highWater);
        }
    }
    co_return results;
}

QCoro::Task<QStringList> QwenTranslator::translateParagraphs(
    QStringList paragraphs, std::optional<TranslationLanguage> source, TranslationLanguage target,
    Progress onProgress, std::stop_token stop) {
    if (paragraphs.isEmpty())
        co_return QStringList{};
    // Every paragraph in parts that fit; where each paragraph's parts end.
    QStringList parts;
    // Running totals of parts: paragraphs cut into 1, 3 and 1 parts give 1, 4 and 5.
    std::vector<qsizetype> ends;
    for (const QString& paragraph : paragraphs) {
        parts += partsOfParagraph(paragraph);
        ends.push_back(parts.size());
    }
    Progress byParagraphs;
    if (onProgress) {
        // Turns a count of parts into a count of whole paragraphs. With ends 1, 4 and 5, three
        // finished parts report 1 paragraph and four report 2.
        byParagraphs = [ends, onProgress](int done) {
            const auto finished = std::count_if(ends.begin(), ends.end(),
                                                [done](qsizetype end) { return end <= done; });
            onProgress(static_cast<int>(finished));
        };
    }
    auto translating =
        translateParts(parts, systemPrompt(target), source, target, byParagraphs, std::move(stop));
    const QStringList translated = co_await std::move(translating);

    // A paragraph has at least one part, so equal counts mean that none was cut and the results
    // already match one to one.
    if (translated.size() == paragraphs.size())
        co_return translated;
    // A paragraph's parts join as the target language writes. A part the
    // model left empty leaves the whole paragraph empty, as for a paragraph
    // sent whole: the caller fills it rather than showing it with a hole.
    const QString joiner = joinerFor(target);
    QStringList results;
    qsizetype next = 0;
    for (const qsizetype end : ends) {
        QStringList pieces;
        bool whole = true;
        // The loop runs to the paragraph's end even after an empty part, so that next stands at
        // the first part of the following paragraph.
        for (; next < end; ++next) {
            whole = whole && next < translated.size() && !translated[next].isEmpty();
            if (whole)
                pieces << translated[next];
        }
        results << (whole ? pieces.join(joiner) : QString());
    }
    co_return results;
}

QCoro::Task<QString> QwenTranslator::translate(QString text,
                                               std::optional<TranslationLanguage> source,
                                               TranslationLanguage target) {
    auto translating = translate(std::move(text), std::move(source), std::move(target), {});
    co_return co_await std::move(translating);
}

QCoro::Task<QString> QwenTranslator::translate(QString text,
                                               std::optional<TranslationLanguage> source,
                                               TranslationLanguage target, Progress onProgress,
                                               std::stop_token stop) {
    if (text.isEmpty())
        co_return QString();
    std::vector<MarkdownLine> lines;
    for (const QString& line : text.split(u'\n'))
        lines.emplace_back(line);

    // The words of each line that has any, one paragraph each: a line too
    // long for one part is cut to the budget and joined back by
    // translateParagraphs.
    QStringList words;
    for (const MarkdownLine& line : lines)
        if (!line.words.isEmpty())
            words << line.words;
    // Text made of blank lines or bare prefixes goes back unchanged, without a request to the
    // engine.
    if (words.isEmpty())
        co_return text;

    auto translating = translateParagraphs(words, source, target, onProgress, std::move(stop));
    const QStringList results = co_await std::move(translating);

    const QString joiner = joinerFor(target);
    QStringList out;
    qsizetype next = 0;
    // Takes up results in the same order and by the same test for empty words that built the list;
    // a different test here would shift translations to other lines.
    for (const MarkdownLine& line : lines) {
        QString translated;
        if (!line.words.isEmpty() && next < results.size()) {
            translated = results[next++];
            // A result may hold several lines. Joining them keeps one output line per input line,
            // so a prefix stays with its own text.
            translated.replace(u'\n', joiner);
        }
        // An empty result, such as a sentence too long for a reply, falls back to the source
        // words, so the line is not lost.
        if (translated.isEmpty())
            translated = line.words;
        out << line.marker + translated;
    }
    co_return out.join(u'\n');
}

} // namespace kr::translation
