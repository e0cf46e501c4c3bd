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

// A text split into characters once, with the tests the rules ask of a
// character. Character k is the code units b[k] up to b[k + 1].
class Characters {
public:
    explicit Characters(const QString& text)
        : d_(reinterpret_cast<const char16_t*>(text.utf16())),
          b_(kr::text::graphemeBoundaries(text)) {}

    qsizetype count() const { return static_cast<qsizetype>(b_.size()) - 1; }
    qsizetype offset(qsizetype k) const { return b_[static_cast<size_t>(k)]; }
    QStringView at(qsizetype k) const {
        return QStringView(d_ + offset(k), offset(k + 1) - offset(k));
    }
    bool isSingleUnit(qsizetype k) const { return offset(k + 1) - offset(k) == 1; }
    char32_t first(qsizetype k) const { return firstCodePoint(d_, offset(k), offset(k + 1)); }
    bool isWhitespace(qsizetype k) const { return kr::ui::isWhitespace(first(k)); }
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
// as if they had been joined first.
class Flow {
public:
    explicit Flow(const Characters& text) : text_(text) {}

    void add(qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            if (text_.isWhitespace(k)) {
                if (out_.isEmpty())
                    continue;
                if (text_.isPlainSpace(k))
                    pendingSpace_ = true;
                else
                    pendingBreak_ = true;
                continue;
            }
            const bool cjk = text_.isCJK(k);
            if (pendingSpace_)
                out_ += u' ';
            else if (pendingBreak_ && !lastIsCJK_ && !cjk)
                out_ += u' ';
            out_ += text_.at(k);
            lastIsCJK_ = cjk;
            pendingSpace_ = pendingBreak_ = false;
        }
    }
    QString take() {
        pendingSpace_ = pendingBreak_ = lastIsCJK_ = false;
        return std::exchange(out_, QString());
    }

private:
    const Characters& text_;
    QString out_;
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

QStringList countedParagraphsOf(const Characters& c) {
    QStringList out;
    Flow flow(c);
    qsizetype inBuffer = 0;
    for (const Sentence& s : sentencesOf(c)) {
        flow.add(s.from, s.to);
        if (++inBuffer == sentencesPerParagraph) {
            out.append(flow.take());
            inBuffer = 0;
        }
    }
    if (inBuffer > 0) {
        QString last = flow.take();
        if (!last.isEmpty())
            out.append(last);
    }
    return out;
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

QStringList carriedParagraphsOf(const QString& text, const Characters& c) {
    QStringList out;
    Flow flow(c);
    qsizetype from = 0;
    const auto addPiece = [&](qsizetype lower, qsizetype upper) {
        flow.add(c.characterAt(lower), c.characterAt(upper));
        QString piece = flow.take();
        if (!piece.isEmpty())
            out.append(piece);
    };
    for (qsizetype at = nextSeparator(text, 0); at >= 0; at = nextSeparator(text, from)) {
        addPiece(from, at);
        from = at + 2;
    }
    addPiece(from, text.size());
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
    const QStringList list = paragraphs(text, wasGrouped);
    if (list.isEmpty())
        return text;
    return list.join(separator());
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
