#include "KRDocuments/TranscriptParagraphs.h"

#include "KRCore/TextServices.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unicode/uchar.h>

namespace kr {

namespace {

char32_t firstCodePoint(const char16_t* d, qsizetype at, qsizetype end) {
    const char16_t u = d[at];
    if (QChar::isHighSurrogate(u) && at + 1 < end && QChar::isLowSurrogate(d[at + 1]))
        return QChar::surrogateToUcs4(u, d[at + 1]);
    return u;
}

bool isWhitespace(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return kr::text::isWhitespaceOrNewline(c);
}

bool isNumberCharacter(char32_t c) {
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isTerminatorUnit(char16_t u) {
    switch (u) {
    case u'.':
    case u'!':
    case u'?':
    case u'\n':
    case u'\u3002':
    case u'\uFF01':
    case u'\uFF1F':
    case u'\u2026':
        return true;
    default:
        return false;
    }
}

bool isCJKCodePoint(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x30FF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool containsCJK(QStringView s) {
    for (char32_t c : s.toUcs4())
        if (isCJKCodePoint(c))
            return true;
    return false;
}

// Boundary lists keep their storage from one text to the next: the live pane
// segments a growing transcript on every change.
class BoundaryPool {
public:
    std::vector<qsizetype> take() {
        if (free_.empty())
            return {};
        std::vector<qsizetype> v = std::move(free_.back());
        free_.pop_back();
        return v;
    }
    void give(std::vector<qsizetype> v) { free_.push_back(std::move(v)); }

private:
    std::vector<std::vector<qsizetype>> free_;
};

BoundaryPool& boundaryPool() {
    thread_local BoundaryPool pool;
    return pool;
}

// A text split into characters once, with the tests the rules ask of a
// character. Character k is the code units offset(k) up to offset(k + 1).
// Nearly all transcripts are text whose every code unit is a character; they
// are read as they stand (EachUnit), everything else through its grapheme
// boundaries.
template <bool EachUnit>
class Characters {
public:
    explicit Characters(const QString& text)
        : d_(reinterpret_cast<const char16_t*>(text.utf16())), n_(text.size()) {
        if constexpr (!EachUnit) {
            b_ = boundaryPool().take();
            kr::text::graphemeBoundaries(text, b_);
        }
    }
    ~Characters() {
        if constexpr (!EachUnit)
            boundaryPool().give(std::move(b_));
    }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    qsizetype count() const {
        if constexpr (EachUnit)
            return n_;
        else
            return static_cast<qsizetype>(b_.size()) - 1;
    }
    qsizetype offset(qsizetype k) const {
        if constexpr (EachUnit)
            return k;
        else
            return b_[static_cast<size_t>(k)];
    }
    QStringView at(qsizetype k) const { return span(k, k + 1); }
    // Characters from up to (not including) to.
    QStringView span(qsizetype from, qsizetype to) const {
        return QStringView(d_ + offset(from), offset(to) - offset(from));
    }
    bool isSingleUnit(qsizetype k) const {
        if constexpr (EachUnit)
            return true;
        else
            return offset(k + 1) - offset(k) == 1;
    }
    char32_t first(qsizetype k) const {
        if constexpr (EachUnit)
            return d_[k];
        else
            return firstCodePoint(d_, offset(k), offset(k + 1));
    }
    bool isWhitespace(qsizetype k) const {
        const char16_t u = d_[offset(k)];
        if (u < 0x80)
            return u == ' ' || (u >= '\t' && u <= '\r');
        return kr::isWhitespace(first(k));
    }
    bool isTerminator(qsizetype k) const {
        return isSingleUnit(k) && isTerminatorUnit(d_[offset(k)]);
    }
    bool isNumber(qsizetype k) const { return isNumberCharacter(first(k)); }
    bool isPeriod(qsizetype k) const { return isSingleUnit(k) && d_[offset(k)] == u'.'; }
    bool isPlainSpace(qsizetype k) const { return isSingleUnit(k) && d_[offset(k)] == u' '; }
    bool isCJK(qsizetype k) const {
        if (isSingleUnit(k))
            return isCJKCodePoint(d_[offset(k)]);
        return containsCJK(at(k));
    }
    // The first terminator from k on; to when there is none before it.
    qsizetype nextTerminator(qsizetype k, qsizetype to) const {
        if constexpr (EachUnit) {
            for (; k < to; ++k) {
                const char16_t u = d_[k];
                if (u < 0x80) {
                    if (u == u'.' || u == u'!' || u == u'?' || u == u'\n')
                        return k;
                } else if (isTerminatorUnit(u)) {
                    return k;
                }
            }
            return to;
        } else {
            while (k < to && !isTerminator(k))
                ++k;
            return k;
        }
    }
    // Whether a character from up to to is neither white space nor a terminator.
    bool holdsText(qsizetype from, qsizetype to) const {
        for (qsizetype k = from; k < to; ++k)
            if (!isWhitespace(k) && !isTerminator(k))
                return true;
        return false;
    }
    // The end of the stretch from the character k (not white space) that flows
    // as it stands: words joined by single plain spaces, up to to.
    qsizetype asItFlows(qsizetype k, qsizetype to) const {
        qsizetype end = k + 1;
        if constexpr (EachUnit) {
            // Blocks of printable ASCII whose every space comes before another
            // printable character flow as they stand, and are passed over
            // whole; between them, a block's worth of units is read one by one.
            constexpr qsizetype block = 16;
            while (true) {
                while (end + block < to) {
                    unsigned stop = 0;
                    for (qsizetype j = 0; j < block; ++j) {
                        const char16_t u = d_[end + j];
                        const char16_t next = d_[end + j + 1];
                        stop |= unsigned(char16_t(u - 0x20) >= 0x60) |
                                (unsigned(u == u' ') & unsigned(char16_t(next - 0x21) >= 0x5F));
                    }
                    if (stop != 0)
                        break;
                    end += block;
                }
                for (const qsizetype limit = std::min(to, end + block); end < limit;) {
                    const char16_t u = d_[end];
                    if (u > u' ' && u < 0x80) {
                        ++end;
                    } else if (u == u' ') {
                        if (end + 1 >= to || isWhitespace(end + 1))
                            return end;
                        end += 2;
                    } else if (isWhitespace(end)) {
                        return end;
                    } else {
                        ++end;
                    }
                }
                if (end >= to)
                    return end;
            }
        } else {
            while (true) {
                while (end < to && !isWhitespace(end))
                    ++end;
                if (end + 1 >= to || !isPlainSpace(end) || isWhitespace(end + 1))
                    break;
                end += 2;
            }
        }
        return end;
    }
    // The character index of a code-unit offset on a boundary.
    qsizetype characterAt(qsizetype offset) const {
        if constexpr (EachUnit)
            return offset;
        else
            return std::lower_bound(b_.begin(), b_.end(), offset) - b_.begin();
    }

private:
    const char16_t* d_;
    qsizetype n_;
    std::vector<qsizetype> b_;
};

// Runs `use` on the characters of text, read the cheaper way where it can be.
template <typename Use>
decltype(auto) withCharacters(const QString& text, Use&& use) {
    if (kr::text::eachUnitIsAGrapheme(text)) {
        const Characters<true> c(text);
        return use(c);
    }
    const Characters<false> c(text);
    return use(c);
}

// Flowing as a running state, so that several pieces of one text can be flowed
// as if they had been joined first. Paragraphs are written one after another
// into one string: either each taken out on its own, or all left in place,
// joined by the separator, which is how the formatted transcript is built
// without a list in between.
template <typename Chars>
class Flow {
public:
    explicit Flow(const Chars& text) : text_(text) {}

    void add(qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to;) {
            if (text_.isWhitespace(k)) {
                if (out_.size() > start_) {
                    if (text_.isPlainSpace(k))
                        pendingSpace_ = true;
                    else
                        pendingBreak_ = true;
                }
                ++k;
                continue;
            }
            const qsizetype end = text_.asItFlows(k, to);
            if (pendingSpace_ || (pendingBreak_ && !lastIsCJK_ && !text_.isCJK(k)))
                out_ += u' ';
            out_ += text_.span(k, end);
            lastIsCJK_ = text_.isCJK(end - 1);
            pendingSpace_ = pendingBreak_ = false;
            k = end;
        }
    }
    // The paragraph written since the last one, taken out.
    QString take() {
        QString paragraph = out_.mid(start_);
        out_.truncate(start_);
        reset();
        return paragraph;
    }
    // Ends the paragraph where it stands; an empty one leaves nothing, not even
    // its separator.
    void close() {
        if (out_.size() > start_) {
            ++paragraphs_;
            out_ += TranscriptParagraphs::separator();
        }
        start_ = out_.size();
        reset();
    }
    // Everything closed so far, joined by the separator.
    QString joined() {
        if (paragraphs_ > 0)
            out_.chop(TranscriptParagraphs::separator().size());
        return std::exchange(out_, QString());
    }
    qsizetype paragraphs() const { return paragraphs_; }

private:
    void reset() { pendingSpace_ = pendingBreak_ = lastIsCJK_ = false; }

    const Chars& text_;
    QString out_;
    qsizetype start_ = 0;
    qsizetype paragraphs_ = 0;
    bool pendingSpace_ = false;
    bool pendingBreak_ = false;
    bool lastIsCJK_ = false;
};

// Sentences as character indexes.
struct Sentence {
    qsizetype from;
    qsizetype to;
};

// Words whose full stop marks a shortening, not the end of a sentence
// (lower-case ASCII).
bool isAbbreviation(std::string_view lowered) {
    static constexpr std::string_view words[] = {"mr", "mrs", "ms", "dr",  "prof", "st",    "jr",
                                                 "sr", "vs",  "cf", "e.g", "i.e",  "approx"};
    return std::find(std::begin(words), std::end(words), lowered) != std::end(words);
}

template <typename Chars>
std::vector<Sentence> sentencesOf(const Chars& c) {
    std::vector<Sentence> out;
    const qsizetype n = c.count();
    qsizetype start = 0;
    while (start < n) {
        qsizetype terminator = -1;
        for (qsizetype k = c.nextTerminator(start, n); k < n; k = c.nextTerminator(k + 1, n)) {
            const bool decimalPoint =
                c.isPeriod(k) && k > 0 && k + 1 < n && c.isNumber(k - 1) && c.isNumber(k + 1);
            if (!decimalPoint) {
                terminator = k;
                break;
            }
        }
        // Decimal points are no text of their own; the numerals around them are.
        const bool substantial = c.holdsText(start, terminator >= 0 ? terminator : n);
        qsizetype end = n;
        if (terminator >= 0) {
            end = terminator + 1;
            while (end < n && c.isTerminator(end))
                ++end;
            while (end < n && c.isWhitespace(end))
                ++end;
        }
        if (substantial)
            out.push_back({start, end});
        start = end;
    }
    return out;
}

constexpr qsizetype sentencesPerParagraph = 5;

// Whether a paragraph may end after the sentence: not where its mark has a
// letter or digit right after it (an address such as "http://x.y", "U.S"),
// nor after the full stop of an abbreviation ("Dr. Smith", "e.g. this"), so a
// paragraph never starts inside them; the paragraph then ends after the next
// sentence that may end it.
// Single letters joined by full stops: "u.s", "a.m".
bool isDottedInitials(std::string_view word) {
    if (word.size() < 3 || word.size() % 2 == 0)
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const bool letter = word[i] >= 'a' && word[i] <= 'z';
        if (i % 2 == 0 ? !letter : word[i] != '.')
            return false;
    }
    return true;
}

template <typename Chars>
bool mayEndParagraph(const Chars& c, const Sentence& s, qsizetype n) {
    if (s.to >= n)
        return true;
    qsizetype marksEnd = s.to;
    while (marksEnd > s.from && c.isWhitespace(marksEnd - 1))
        --marksEnd;
    // Full-width marks and line feeds end paragraphs as they stand.
    const char32_t last = marksEnd > s.from ? c.first(marksEnd - 1) : U'\n';
    if (last != U'.' && last != U'!' && last != U'?')
        return true;
    // A letter or digit right after the mark continues a word ("x.y", "U.S");
    // a closing quotation mark or bracket opens the next paragraph.
    if (marksEnd == s.to)
        return !u_isalnum(static_cast<UChar32>(c.first(s.to)));
    qsizetype mark = marksEnd;
    while (mark > s.from && c.isTerminator(mark - 1))
        --mark;
    if (marksEnd - mark != 1 || !c.isPeriod(mark))
        return true;
    // The word before the full stop (it may start in an earlier sentence, as
    // "U.S" does), without the marks that open it.
    qsizetype word = mark;
    while (word > 0 && mark - word < 8 && !c.isWhitespace(word - 1))
        --word;
    while (word < mark && !u_isalpha(static_cast<UChar32>(c.first(word))))
        ++word;
    if (mark - word > 6)
        return true;
    std::string lowered;
    for (qsizetype k = word; k < mark; ++k) {
        const char32_t ch = c.first(k);
        if (ch >= 0x80)
            return true;
        lowered.push_back(static_cast<char>(ch >= U'A' && ch <= U'Z' ? ch + 32 : ch));
    }
    return !isAbbreviation(lowered) && !isDottedInitials(lowered);
}

// Flows the counted paragraphs, telling `paragraphEnd` where each ends.
template <typename Chars, typename ParagraphEnd>
void flowCounted(const Chars& c, Flow<Chars>& flow, ParagraphEnd paragraphEnd) {
    qsizetype inBuffer = 0;
    const qsizetype n = c.count();
    for (const Sentence& s : sentencesOf(c)) {
        flow.add(s.from, s.to);
        if (++inBuffer >= sentencesPerParagraph && mayEndParagraph(c, s, n)) {
            paragraphEnd(flow);
            inBuffer = 0;
        }
    }
    if (inBuffer > 0)
        paragraphEnd(flow);
}

// The next separator at or after from that starts on a character boundary: a
// line feed is a character of its own unless a carriage return comes before it.
// Looking for single line feeds is far quicker than for the pair.
qsizetype nextSeparator(QStringView text, qsizetype from) {
    const qsizetype n = text.size();
    while (from < n) {
        const qsizetype at = text.indexOf(u'\n', from);
        if (at < 0 || at + 1 >= n)
            return -1;
        if (text[at + 1] != u'\n') {
            from = at + 2;
            continue;
        }
        if (at == 0 || text[at - 1] != u'\r')
            return at;
        from = at + 1;
    }
    return -1;
}

// paragraphSpans(text).size(), without the list.
qsizetype spanCount(QStringView text) {
    if (text.isEmpty())
        return 0;
    qsizetype count = 1;
    for (qsizetype at = nextSeparator(text, 0); at >= 0; at = nextSeparator(text, at + 2))
        ++count;
    return count;
}

bool holdsSeparator(const QString& text) {
    return nextSeparator(text, 0) >= 0;
}

template <typename Chars, typename ParagraphEnd>
void flowCarried(const QString& text, const Chars& c, Flow<Chars>& flow,
                 ParagraphEnd paragraphEnd) {
    qsizetype from = 0;
    for (qsizetype at = nextSeparator(text, 0); at >= 0; at = nextSeparator(text, from)) {
        flow.add(c.characterAt(from), c.characterAt(at));
        paragraphEnd(flow);
        from = at + 2;
    }
    flow.add(c.characterAt(from), c.count());
    paragraphEnd(flow);
}

// Collects each non-empty paragraph.
struct Collect {
    QStringList& out;
    template <typename Chars>
    void operator()(Flow<Chars>& flow) const {
        QString p = flow.take();
        if (!p.isEmpty())
            out.append(std::move(p));
    }
};

template <typename Chars>
QStringList countedParagraphsOf(const Chars& c) {
    QStringList out;
    Flow flow(c);
    flowCounted(c, flow, Collect{out});
    return out;
}

template <typename Chars>
QStringList carriedParagraphsOf(const QString& text, const Chars& c) {
    QStringList out;
    Flow flow(c);
    flowCarried(text, c, flow, Collect{out});
    return out;
}

// carriedParagraphs(text).size(), without flowing: a piece between separators
// makes a paragraph when it holds a character that is not white space.
qsizetype carriedCount(const QString& text) {
    return withCharacters(text, [&](const auto& c) {
        qsizetype count = 0;
        const auto holdsText = [&](qsizetype from, qsizetype to) {
            for (qsizetype k = c.characterAt(from), end = c.characterAt(to); k < end; ++k)
                if (!c.isWhitespace(k))
                    return true;
            return false;
        };
        qsizetype from = 0;
        for (qsizetype at = nextSeparator(text, 0); at >= 0; at = nextSeparator(text, from)) {
            count += holdsText(from, at) ? 1 : 0;
            from = at + 2;
        }
        return count + (holdsText(from, text.size()) ? 1 : 0);
    });
}

// Counted paragraphs of a translation, the ones past the first `limit` - 1
// joined into the last (no limit when it is 0).
QStringList regroupedParagraphs(const QString& translation, qsizetype limit) {
    QStringList p = TranscriptParagraphs::countedParagraphs(translation);
    if (limit > 0 && p.size() > limit) {
        QStringList out = p.mid(0, limit - 1);
        out.append(p.mid(limit - 1).join(u' '));
        return out;
    }
    return p;
}

// What facing() lays out: flowed paragraphs to be joined, or none when the
// translation stands as it is.
struct Faced {
    QStringList paragraphs;
    bool asItStands = false;
};

// Facing an original of `wanted` spans.
Faced facedParagraphs(qsizetype wanted, const QString& translation) {
    // The carried paragraphs are only flowed when they are the ones shown.
    const qsizetype carried = carriedCount(translation);
    if ((carried > 0 ? carried : spanCount(translation)) == wanted) {
        if (carried == 0)
            return {{}, true};
        return {TranscriptParagraphs::carriedParagraphs(translation), false};
    }
    QStringList regrouped = regroupedParagraphs(translation, wanted);
    const bool none = regrouped.isEmpty();
    return {std::move(regrouped), none};
}

} // namespace

const QString& TranscriptParagraphs::separator() {
    static const QString value = QStringLiteral("\n\n");
    return value;
}

bool TranscriptParagraphs::isTerminator(QStringView character) {
    return character.size() == 1 && isTerminatorUnit(character[0].unicode());
}

bool TranscriptParagraphs::isCJK(QStringView character) {
    return containsCJK(character);
}

std::vector<TextRange> TranscriptParagraphs::sentences(const QString& text) {
    return withCharacters(text, [](const auto& c) {
        std::vector<TextRange> out;
        for (const Sentence& s : sentencesOf(c))
            out.push_back({c.offset(s.from), c.offset(s.to)});
        return out;
    });
}

QStringList TranscriptParagraphs::countedParagraphs(const QString& text) {
    return withCharacters(text, [](const auto& c) { return countedParagraphsOf(c); });
}

QStringList TranscriptParagraphs::carriedParagraphs(const QString& text) {
    return withCharacters(text, [&](const auto& c) { return carriedParagraphsOf(text, c); });
}

QStringList TranscriptParagraphs::paragraphs(const QString& text, bool wasGrouped) {
    const bool carried = wasGrouped || holdsSeparator(text);
    return withCharacters(text, [&](const auto& c) {
        return carried ? carriedParagraphsOf(text, c) : countedParagraphsOf(c);
    });
}

QString TranscriptParagraphs::formattedTranscript(const QString& text, bool wasGrouped) {
    const bool carried = wasGrouped || holdsSeparator(text);
    return withCharacters(text, [&](const auto& c) {
        Flow flow(c);
        const auto close = [](auto& f) { f.close(); };
        if (carried)
            flowCarried(text, c, flow, close);
        else
            flowCounted(c, flow, close);
        if (flow.paragraphs() == 0)
            return text;
        return flow.joined();
    });
}

std::vector<TextRange> TranscriptParagraphs::paragraphSpans(QStringView text) {
    std::vector<TextRange> out;
    if (text.isEmpty())
        return out;
    qsizetype from = 0;
    for (qsizetype at = nextSeparator(text, 0); at >= 0; at = nextSeparator(text, from)) {
        out.push_back({from, at});
        from = at + 2;
    }
    out.push_back({from, text.size()});
    return out;
}

std::vector<qsizetype> TranscriptParagraphs::paragraphEnds(const QString& text, bool wasGrouped) {
    if (wasGrouped || holdsSeparator(text))
        return carriedParagraphEnds(text);
    return withCharacters(text, [](const auto& c) {
        std::vector<qsizetype> out;
        const qsizetype n = c.count();
        qsizetype inParagraph = 0;
        for (const Sentence& s : sentencesOf(c)) {
            if (++inParagraph < sentencesPerParagraph || !mayEndParagraph(c, s, n))
                continue;
            qsizetype end = s.to;
            while (end > s.from && c.isWhitespace(end - 1))
                --end;
            out.push_back(end);
            inParagraph = 0;
        }
        return out;
    });
}

std::vector<qsizetype> TranscriptParagraphs::carriedParagraphEnds(const QString& text) {
    if (!holdsSeparator(text))
        return {};
    return withCharacters(text, [&](const auto& c) {
        std::vector<qsizetype> out;
        qsizetype from = 0;
        for (qsizetype at = nextSeparator(text, 0); at >= 0; at = nextSeparator(text, from)) {
            const qsizetype first = c.characterAt(from);
            qsizetype end = c.characterAt(at);
            while (end > first && c.isWhitespace(end - 1))
                --end;
            if (end > first)
                out.push_back(end);
            from = at + 2;
        }
        return out;
    });
}

QString TranscriptParagraphs::regrouped(const QString& translation, const QString& original) {
    const QStringList p = regroupedParagraphs(translation, spanCount(original));
    return p.isEmpty() ? translation : p.join(separator());
}

QString TranscriptParagraphs::facing(const QString& original, const QString& translation) {
    const Faced faced = facedParagraphs(spanCount(original), translation);
    return faced.asItStands ? translation : faced.paragraphs.join(separator());
}

QStringList TranscriptParagraphs::facingParagraphs(qsizetype originalSpans,
                                                   const QString& translation, bool wasGrouped) {
    Faced faced = facedParagraphs(originalSpans, translation);
    // Laid-out paragraphs come back unchanged from being cut again when the
    // rule cuts at the separators (so not a single paragraph that may be
    // counted) and every code unit is a character (so flowing them again
    // changes nothing).
    if (!faced.asItStands && (wasGrouped || faced.paragraphs.size() > 1) &&
        kr::text::eachUnitIsAGrapheme(translation))
        return std::move(faced.paragraphs);
    return paragraphs(faced.asItStands ? translation : faced.paragraphs.join(separator()),
                      wasGrouped);
}

QString TranscriptParagraphs::displayedAligned(const QString& translation) {
    return carriedParagraphs(translation).join(separator());
}

QString TranscriptParagraphs::flowed(QStringView text) {
    const QString copy = text.toString();
    return withCharacters(copy, [](const auto& c) {
        Flow flow(c);
        flow.add(0, c.count());
        return flow.take();
    });
}

} // namespace kr
