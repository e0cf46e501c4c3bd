#include "text/TranscriptParagraphs.h"

#include "KRCore/TextServices.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace kr::ui {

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
// character. Character k is the code units b[k] up to b[k + 1].
class Characters {
public:
    explicit Characters(const QString& text)
        : d_(reinterpret_cast<const char16_t*>(text.utf16())), b_(boundaryPool().take()) {
        kr::text::graphemeBoundaries(text, b_);
    }
    ~Characters() { boundaryPool().give(std::move(b_)); }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    qsizetype count() const { return static_cast<qsizetype>(b_.size()) - 1; }
    qsizetype offset(qsizetype k) const { return b_[static_cast<size_t>(k)]; }
    QStringView at(qsizetype k) const { return span(k, k + 1); }
    // Characters from up to (not including) to.
    QStringView span(qsizetype from, qsizetype to) const {
        return QStringView(d_ + offset(from), offset(to) - offset(from));
    }
    bool isSingleUnit(qsizetype k) const { return offset(k + 1) - offset(k) == 1; }
    char32_t first(qsizetype k) const { return firstCodePoint(d_, offset(k), offset(k + 1)); }
    bool isWhitespace(qsizetype k) const {
        const char16_t u = d_[offset(k)];
        if (u < 0x80)
            return u == ' ' || (u >= '\t' && u <= '\r');
        return kr::ui::isWhitespace(first(k));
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
    // The character index of a code-unit offset on a boundary.
    qsizetype characterAt(qsizetype offset) const {
        return std::lower_bound(b_.begin(), b_.end(), offset) - b_.begin();
    }

private:
    const char16_t* d_;
    std::vector<qsizetype> b_;
};

// Flowing as a running state, so that several pieces of one text can be flowed
// as if they had been joined first. Paragraphs are written one after another
// into one string: either each taken out on its own, or all left in place,
// joined by the separator, which is how the formatted transcript is built
// without a list in between.
class Flow {
public:
    explicit Flow(const Characters& text) : text_(text) {}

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
            // A run of characters that are not white space goes in whole.
            qsizetype end = k + 1;
            while (end < to && !text_.isWhitespace(end))
                ++end;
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

    const Characters& text_;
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

std::vector<Sentence> sentencesOf(const Characters& c) {
    std::vector<Sentence> out;
    const qsizetype n = c.count();
    qsizetype start = 0;
    while (start < n) {
        bool substantial = false;
        qsizetype k = start;
        qsizetype terminator = -1;
        for (; k < n; ++k) {
            if (c.isTerminator(k)) {
                const bool decimalPoint =
                    c.isPeriod(k) && k > 0 && k + 1 < n && c.isNumber(k - 1) && c.isNumber(k + 1);
                if (!decimalPoint) {
                    terminator = k;
                    break;
                }
                continue;
            }
            if (!substantial && !c.isWhitespace(k))
                substantial = true;
        }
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

// Flows the counted paragraphs, telling `paragraphEnd` where each ends.
template <typename ParagraphEnd>
void flowCounted(const Characters& c, Flow& flow, ParagraphEnd paragraphEnd) {
    qsizetype inBuffer = 0;
    for (const Sentence& s : sentencesOf(c)) {
        flow.add(s.from, s.to);
        if (++inBuffer == sentencesPerParagraph) {
            paragraphEnd(flow);
            inBuffer = 0;
        }
    }
    if (inBuffer > 0)
        paragraphEnd(flow);
}

// The next separator at or after from that starts on a character boundary: a
// line feed is a character of its own unless a carriage return comes before it.
qsizetype nextSeparator(QStringView text, qsizetype from) {
    while (true) {
        const qsizetype at = text.indexOf(u"\n\n", from);
        if (at < 0)
            return -1;
        if (at == 0 || text[at - 1] != u'\r')
            return at;
        from = at + 1;
    }
}

bool holdsSeparator(const QString& text) {
    return nextSeparator(text, 0) >= 0;
}

template <typename ParagraphEnd>
void flowCarried(const QString& text, const Characters& c, Flow& flow, ParagraphEnd paragraphEnd) {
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
    void operator()(Flow& flow) const {
        QString p = flow.take();
        if (!p.isEmpty())
            out.append(std::move(p));
    }
};

QStringList countedParagraphsOf(const Characters& c) {
    QStringList out;
    Flow flow(c);
    flowCounted(c, flow, Collect{out});
    return out;
}

QStringList carriedParagraphsOf(const QString& text, const Characters& c) {
    QStringList out;
    Flow flow(c);
    flowCarried(text, c, flow, Collect{out});
    return out;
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
    const Characters c(text);
    std::vector<TextRange> out;
    for (const Sentence& s : sentencesOf(c))
        out.push_back({c.offset(s.from), c.offset(s.to)});
    return out;
}

QStringList TranscriptParagraphs::countedParagraphs(const QString& text) {
    return countedParagraphsOf(Characters(text));
}

QStringList TranscriptParagraphs::carriedParagraphs(const QString& text) {
    return carriedParagraphsOf(text, Characters(text));
}

QStringList TranscriptParagraphs::paragraphs(const QString& text, bool wasGrouped) {
    const Characters c(text);
    if (wasGrouped || holdsSeparator(text))
        return carriedParagraphsOf(text, c);
    return countedParagraphsOf(c);
}

QString TranscriptParagraphs::formattedTranscript(const QString& text, bool wasGrouped) {
    const Characters c(text);
    Flow flow(c);
    const auto close = [](Flow& f) { f.close(); };
    if (wasGrouped || holdsSeparator(text))
        flowCarried(text, c, flow, close);
    else
        flowCounted(c, flow, close);
    if (flow.paragraphs() == 0)
        return text;
    return flow.joined();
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
    const Characters c(text);
    std::vector<qsizetype> out;
    const std::vector<Sentence> list = sentencesOf(c);
    for (size_t i = sentencesPerParagraph - 1; i < list.size(); i += sentencesPerParagraph) {
        qsizetype end = list[i].to;
        while (end > list[i].from && c.isWhitespace(end - 1))
            --end;
        out.push_back(end);
    }
    return out;
}

std::vector<qsizetype> TranscriptParagraphs::carriedParagraphEnds(const QString& text) {
    std::vector<qsizetype> out;
    if (!holdsSeparator(text))
        return out;
    const Characters c(text);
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
}

QString TranscriptParagraphs::regrouped(const QString& translation, const QString& original) {
    const auto k = static_cast<qsizetype>(paragraphSpans(original).size());
    QStringList p = countedParagraphs(translation);
    if (p.isEmpty())
        return translation;
    if (k > 0 && p.size() > k) {
        QStringList out = p.mid(0, k - 1);
        out.append(p.mid(k - 1).join(u' '));
        return out.join(separator());
    }
    return p.join(separator());
}

QString TranscriptParagraphs::facing(const QString& original, const QString& translation) {
    const QStringList carried = carriedParagraphs(translation);
    const QString joined = carried.isEmpty() ? translation : carried.join(separator());
    if (paragraphSpans(joined).size() == paragraphSpans(original).size())
        return joined;
    return regrouped(translation, original);
}

QString TranscriptParagraphs::displayedAligned(const QString& translation) {
    return carriedParagraphs(translation).join(separator());
}

QString TranscriptParagraphs::flowed(QStringView text) {
    const QString copy = text.toString();
    const Characters c(copy);
    Flow flow(c);
    flow.add(0, c.count());
    return flow.take();
}

} // namespace kr::ui
