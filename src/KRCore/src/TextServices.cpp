/*
 * Handles Unicode text on QString through ICU: grapheme, word and sentence boundaries,
 * normalization, folding, script conversion, trimming and character classes. Offsets count UTF-16
 * code units, and a boundary list begins with 0 and ends with the string's length, so an empty
 * string gives just {0}. Break iterators and transliterators hold changing state and are kept per
 * thread, while the normalizers and the table of simple units are shared. When ICU cannot supply
 * an object, the callers fall back to a cruder division or to the unchanged text. The grapheme
 * functions consult the table first and use an iterator only where neighbouring units might join.
 */
#include "KRCore/TextServices.h"

#include <array>
#include <memory>
#include <mutex>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace kr::text {

namespace {
// Copies the units into ICU's string. ICU lengths are 32-bit, so the text's size must fit in
// int32_t.
icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                              static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& u) {
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// Break iterators are expensive to make and not thread-safe; each thread keeps
// its own.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> bi(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // The initializer runs once per thread, so a failure is remembered as null for the rest of
        // that thread, and callers must check for it.
        return U_SUCCESS(status) ? std::move(bi) : nullptr;
    }();
    return it.get();
}

enum class Unit { sentence, word };

// A thread's first call makes both iterators, whichever unit it asks for. Sentences and words need
// separate objects because the rules are fixed when an iterator is made.
icu::BreakIterator* unitIterator(Unit unit) {
    auto make = [](Unit u) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> bi(
            u == Unit::sentence
                ? icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status)
                : icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(bi) : nullptr;
    };
    thread_local std::unique_ptr<icu::BreakIterator> sentences = make(Unit::sentence);
    thread_local std::unique_ptr<icu::BreakIterator> words = make(Unit::word);
    return unit == Unit::sentence ? sentences.get() : words.get();
}

// Collects each position the iterator stops at after the initial 0. By words, "Hi there" gives 0,
// 2, 3, 8: the space is a unit of its own, so callers get the gaps as well as the words.
std::vector<qsizetype> unitBoundaries(const QString& s, Unit unit) {
    std::vector<qsizetype> out{0};
    const qsizetype n = s.size();
    if (n == 0)
        return out;
    icu::BreakIterator* bi = unitIterator(unit);
    // Without an iterator the whole text counts as one unit.
    if (!bi) {
        out.push_back(n);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the string's own buffer without copying it, so s must stay unchanged while
    // the iterator uses it. Its positions are UTF-16 offsets and need no conversion.
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(s.utf16()), n, &status);
    bi->setText(ut, status);
    for (int32_t at = bi->next(); at != icu::BreakIterator::DONE; at = bi->next())
        out.push_back(at);
    utext_close(ut);
    // Detach the iterator from the string before it goes away.
    bi->setText(icu::UnicodeString());
    // Keeps the promise that the list ends with the length, even if the iterator stopped early or
    // never got the text.
    if (out.back() != n)
        out.push_back(n);
    return out;
}

std::unique_ptr<icu::Transliterator> makeTransliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(t) : nullptr;
}

// Only two ids have a slot: "Hant-Hans" has its own and any other id lands in the width slot. A
// third id would need a slot of its own, or it would share whichever transliterator was made there
// first.
QString transliterate(const char* id, const QString& s) {
    thread_local std::unique_ptr<icu::Transliterator> hantHans;
    thread_local std::unique_ptr<icu::Transliterator> width;
    auto& slot = (std::string_view(id) == "Hant-Hans") ? hantHans : width;
    // A failed creation leaves the slot empty, so the next call on this thread tries again;
    // meanwhile the text is returned unchanged.
    if (!slot)
        slot = makeTransliterator(id);
    if (!slot)
        return s;
    icu::UnicodeString u = toIcu(s);
    slot->transliterate(u);
    return fromIcu(u);
}

// Code units whose grapheme break property is Other, Control or LF (never CR
// or a surrogate). Two of them side by side always have a boundary between
// them, so text made of them, nearly all text, needs no break iterator; the
// iterator takes over around everything else (marks, Hangul, emoji, CR LF).
const std::array<quint64, 1024>& simpleUnits() {
    // One bit for each 16-bit unit: the upper ten bits of the unit choose the word and the lower
    // six the bit. For "A" (65) that is word 1, bit 1. The table is built once, on first use, and
    // only read afterwards, so threads can share it.
    static const std::array<quint64, 1024> table = [] {
        std::array<quint64, 1024> bits{};
        for (UChar32 u = 0; u < 0x10000; ++u) {
            // Half of a surrogate pair says nothing about the character's class, so its bit stays
            // clear and sends the caller to the iterator.
            if (U16_IS_SURROGATE(u))
                continue;
            const auto gcb = u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK);
            if (gcb == U_GCB_OTHER || gcb == U_GCB_CONTROL || gcb == U_GCB_LF)
                bits[static_cast<size_t>(u) >> 6] |= quint64(1) << (u & 63);
        }
        return bits;
    }();
    return table;
}

// ICU owns these instances; they must not be deleted. They are immutable, so they can be shared
// between threads.
const icu::Normalizer2* normalizer(bool compose) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = compose ? icu::Normalizer2::getNFCInstance(status)
                                        : icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

// Text that cannot be normalized comes back as it was, so callers see no error.
QString normalize(const QString& s, bool compose) {
    const icu::Normalizer2* n = normalizer(compose);
    if (!n)
        return s;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = n->normalize(toIcu(s), status);
    return U_SUCCESS(status) ? fromIcu(out) : s;
}
} // namespace

// For callers that keep no vector of their own; the two-argument form lets a loop reuse one
// allocation.
std::vector<qsizetype> graphemeBoundaries(const QString& s) {
    std::vector<qsizetype> out;
    graphemeBoundaries(s, out);
    return out;
}

// True means that every offset is a boundary and the size equals the grapheme count; empty text
// qualifies. False is only a cautious answer: "a\r" gives false although its two units are two
// graphemes.
bool eachUnitIsAGrapheme(QStringView s) {
    const auto& simple = simpleUnits();
    const auto isSimple = [&](char16_t u) {
        // Below 0x80 only the carriage return can join its neighbour, so ASCII skips the table.
        return u < 0x80 ? u != u'\r' : ((simple[u >> 6] >> (u & 63)) & 1) != 0;
    };
    const char16_t* d = s.utf16();
    const qsizetype n = s.size();
    // Blocks of ASCII without a carriage return, nearly all of such text, are
    // passed over whole; the compiler checks them several units at a time.
    constexpr qsizetype block = 16;
    qsizetype i = 0;
    for (; i + block <= n; i += block) {
        // Flags are gathered without leaving the loop early, which keeps it free of branches and
        // so easy to vectorize.
        unsigned other = 0;
        for (qsizetype j = 0; j < block; ++j)
            other |= unsigned(d[i + j] >= 0x80) | unsigned(d[i + j] == u'\r');
        if (other == 0)
            continue;
        // A flagged block is not yet a refusal: an "é" stored as one unit sets the flag but passes
        // the table.
        for (qsizetype j = 0; j < block; ++j)
            if (!isSimple(d[i + j]))
                return false;
    }
    // The last units that do not fill a block: of 20 units, 16 go as a block and 4 singly.
    for (; i < n; ++i)
        if (!isSimple(d[i]))
            return false;
    return true;
}

// Both ends of the text are boundaries, and offsets outside it are not. Inside, the two units
// around the offset decide if both are simple; otherwise the iterator does.
bool isGraphemeBoundary(const QString& s, qsizetype offset) {
    if (offset <= 0 || offset >= s.size())
        return offset == 0 || offset == s.size();
    const auto* d = reinterpret_cast<const char16_t*>(s.utf16());
    const auto& simple = simpleUnits();
    const auto isSimple = [&](char16_t u) { return (simple[u >> 6] >> (u & 63)) & 1; };
    if (isSimple(d[offset - 1]) && isSimple(d[offset]))
        return true;
    icu::BreakIterator* bi = characterIterator();
    // Without an iterator every offset counts as a boundary, the same fallback
    // graphemeBoundaries() uses, so the two agree.
    if (!bi)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(d), s.size(), &status);
    bi->setText(ut, status);
    const bool boundary = bi->isBoundary(static_cast<int32_t>(offset));
    utext_close(ut);
    bi->setText(icu::UnicodeString());
    return boundary;
}

// Replaces what out held but keeps its capacity. For "a\r\nb" the first pair is not simple, so the
// iterator gives 1 and then 3, skipping the middle of CR LF; the end adds 4, and the result is {0,
// 1, 3, 4}.
void graphemeBoundaries(const QString& s, std::vector<qsizetype>& out) {
    out.clear();
    out.reserve(static_cast<size_t>(s.size()) + 1);
    out.push_back(0);
    const qsizetype n = s.size();
    if (n == 0)
        return;
    const auto* d = reinterpret_cast<const char16_t*>(s.utf16());
    const auto& simple = simpleUnits();
    const auto isSimple = [&](char16_t u) { return (simple[u >> 6] >> (u & 63)) & 1; };
    icu::BreakIterator* bi = nullptr;
    UText* ut = nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // Invariant: i is one past the last boundary found.
    for (qsizetype i = 1; i <= n;) {
        // The end is a boundary whatever the last unit is, so it needs no lookup. The test looks
        // only at the units on either side of i, which suffices because no boundary was passed
        // over before i.
        if (i == n || (isSimple(d[i - 1]) && isSimple(d[i]))) {
            out.push_back(i);
            ++i;
            continue;
        }
        // The iterator is attached at the first pair that needs it, so simple text never pays for
        // it. It then stays attached for the rest of the loop.
        if (!bi) {
            bi = characterIterator();
            if (!bi) {
                out.push_back(i);
                ++i;
                continue;
            }
            ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(d), n, &status);
            bi->setText(ut, status);
        }
        // Searching from the last boundary lets a cluster of any length be crossed in one step; i
        // then resumes just past its end.
        const int32_t next = bi->following(static_cast<int32_t>(out.back()));
        const qsizetype at = next == icu::BreakIterator::DONE ? n : next;
        out.push_back(at);
        i = at + 1;
    }
    if (bi) {
        utext_close(ut);
        // Detach the iterator from the string before it goes away.
        bi->setText(icu::UnicodeString());
    }
}

std::vector<qsizetype> sentenceBoundaries(const QString& s) {
    return unitBoundaries(s, Unit::sentence);
}

std::vector<qsizetype> wordBoundaries(const QString& s) {
    return unitBoundaries(s, Unit::word);
}

// There is one boundary more than there are graphemes, so empty text counts 0.
qsizetype graphemeCount(const QString& s) {
    return static_cast<qsizetype>(graphemeBoundaries(s).size()) - 1;
}

QStringList graphemes(const QString& s) {
    const auto b = graphemeBoundaries(s);
    QStringList out;
    out.reserve(static_cast<qsizetype>(b.size()) - 1);
    for (size_t i = 1; i < b.size(); ++i)
        out.append(s.mid(b[i - 1], b[i] - b[i - 1]));
    return out;
}

// b[n] is where the n-th grapheme ends. For "a\r\nb" and n = 2 that is offset 3, which gives
// "a\r\n" and never splits the line ending.
QString graphemePrefix(const QString& s, qsizetype n) {
    if (n <= 0)
        return {};
    const auto b = graphemeBoundaries(s);
    if (n >= static_cast<qsizetype>(b.size()) - 1)
        return s;
    return s.left(b[static_cast<size_t>(n)]);
}

// Counts back from the end: "a\r\nb" has 3 graphemes, so n = 2 starts at b[1] = 1 and gives
// "\r\nb".
QString graphemeSuffix(const QString& s, qsizetype n) {
    if (n <= 0)
        return {};
    const auto b = graphemeBoundaries(s);
    const qsizetype count = static_cast<qsizetype>(b.size()) - 1;
    if (n >= count)
        return s;
    return s.mid(b[static_cast<size_t>(count - n)]);
}

// The complement of graphemePrefix(): for any n, the prefix and what is left here join up to the
// whole text.
QString graphemeDropFirst(const QString& s, qsizetype n) {
    if (n <= 0)
        return s;
    const auto b = graphemeBoundaries(s);
    if (n >= static_cast<qsizetype>(b.size()) - 1)
        return {};
    return s.mid(b[static_cast<size_t>(n)]);
}

// Follows Unicode's White_Space property, so a no-break space counts but a zero width space does
// not.
bool isWhitespaceOrNewline(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// The range takes in vertical tab and form feed as well as LF and CR.
bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The tab is tested by itself because Unicode classes it as a control character, not a space
// separator.
bool isHorizontalSpace(char32_t c) {
    return c == u'\t' || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_ZS_MASK) != 0;
}

// Going by single units is enough here: all space separators lie in the BMP, so half of a
// surrogate pair never matches.
QString trimmedHorizontally(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isHorizontalSpace(s[b].unicode()))
        ++b;
    while (e > b && isHorizontalSpace(s[e - 1].unicode()))
        --e;
    return s.sliced(b, e - b).toString();
}

// Combining marks count as letters, so a word whose accents are stored separately is not broken at
// them.
bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isNumber(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

// Symbols such as "$" and "+" are a separate Unicode category and give false.
bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isIdeographic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_IDEOGRAPHIC);
}

// Walks code points from both ends in place: long texts (whole transcripts)
// are mostly trimmed of nothing, or just checked for being blank.
QString trimmed(const QString& s) {
    const auto* d = reinterpret_cast<const char16_t*>(s.utf16());
    qsizetype begin = 0;
    qsizetype end = s.size();
    // An unpaired surrogate is tested as it stands; it is not whitespace, so trimming stops there.
    while (begin < end) {
        const bool pair = QChar::isHighSurrogate(d[begin]) && begin + 1 < end &&
                          QChar::isLowSurrogate(d[begin + 1]);
        const char32_t c = pair ? QChar::surrogateToUcs4(d[begin], d[begin + 1]) : d[begin];
        if (!isWhitespaceOrNewline(c))
            break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        // The lower limit is begin, not 0, so the backward walk never pairs with a unit already
        // trimmed.
        const bool pair = QChar::isLowSurrogate(d[end - 1]) && end - 2 >= begin &&
                          QChar::isHighSurrogate(d[end - 2]);
        const char32_t c = pair ? QChar::surrogateToUcs4(d[end - 2], d[end - 1]) : d[end - 1];
        if (!isWhitespaceOrNewline(c))
            break;
        end -= pair ? 2 : 1;
    }
    // Returning s itself shares its data instead of copying the text. Otherwise "  hi " has begin
    // 2 and end 4, and two units are copied.
    if (begin == 0 && end == s.size())
        return s;
    return s.mid(begin, end - begin);
}

QString nfc(const QString& s) {
    return normalize(s, true);
}
QString nfd(const QString& s) {
    return normalize(s, false);
}

// Strings that differ only in composition are equal: "é" as U+00E9 and as "e" with U+0301 both
// decompose to the second form. Identical strings skip the normalization.
bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b)
        return true;
    return nfd(a) == nfd(b);
}

// The order matters: width goes first, then NFD separates accents from their letters so that they
// can be dropped, then case is folded, and NFC makes the results comparable with ==. With case and
// diacritics ignored, "É" becomes "E" plus a mark, then "E", then "e". Lengths can change, so
// offsets in the result do not apply to s.
QString folded(const QString& s, FoldOptions options) {
    QString t = s;
    if (options.widthInsensitive)
        t = transliterate("Fullwidth-Halfwidth", t);
    t = nfd(t);
    if (options.diacriticInsensitive) {
        QString out;
        out.reserve(t.size());
        // Works on whole code points so that marks outside the BMP are recognized too.
        for (char32_t c : t.toUcs4()) {
            // Only nonspacing marks go; spacing and enclosing marks stay. The Japanese voicing
            // mark is nonspacing, so が folds to か.
            if (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_MN_MASK)
                continue;
            out.append(QString::fromUcs4(&c, 1));
        }
        t = out;
    }
    if (options.caseInsensitive) {
        icu::UnicodeString u = toIcu(t);
        // Full case folding can lengthen the text: "ß" becomes "ss".
        u.foldCase(U_FOLD_CASE_DEFAULT);
        t = fromIcu(u);
    }
    return nfc(t);
}

// The root locale keeps the result independent of the user's language: "I" becomes "i" even under
// a Turkish locale.
QString lowercased(const QString& s) {
    icu::UnicodeString u = toIcu(s);
    u.toLower(icu::Locale::getRoot());
    return fromIcu(u);
}

QString hantToHans(const QString& s) {
    return transliterate("Hant-Hans", s);
}

} // namespace kr::text
