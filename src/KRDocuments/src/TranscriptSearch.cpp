#include "KRDocuments/TranscriptSearch.h"

#include "KRCore/TextServices.h"

#include <QStringMatcher>
#include <memory>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace kr {

namespace {

// The comparison form of single code points: canonical decomposition without
// nonspacing marks, full case folding, and Simplified for Traditional Han
// characters. Text is folded one code point at a time, which these steps allow:
// none of them looks at a neighbour.
class Folder {
public:
    Folder() {
        UErrorCode status = U_ZERO_ERROR;
        nfd_ = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status))
            nfd_ = nullptr;
        bmp_.assign(0x10000, 0);
    }

    // Appends the fold of c to out.
    void append(char32_t c, QString& out) {
        if (c < 0x80) {
            out += QChar(c >= 'A' && c <= 'Z' ? c + 32 : c);
            return;
        }
        if (c < 0x10000) {
            quint32& entry = bmp_[c];
            if (entry == 0)
                entry = encode(compute(c));
            decode(entry, out);
            return;
        }
        auto it = astral_.find(c);
        if (it == astral_.end())
            it = astral_.emplace(c, compute(c)).first;
        out += it->second;
    }

private:
    static constexpr quint32 known = 1u << 31;
    static constexpr quint32 single = 1u << 30;

    quint32 encode(const QString& fold) {
        if (fold.size() == 1)
            return known | single | fold[0].unicode();
        const auto index = static_cast<quint32>(pool_.size());
        pool_.append(fold);
        return known | (static_cast<quint32>(fold.size()) << 24) | index;
    }

    void decode(quint32 entry, QString& out) const {
        if (entry & single) {
            out += QChar(static_cast<char16_t>(entry & 0xFFFF));
            return;
        }
        const auto length = static_cast<qsizetype>((entry >> 24) & 0x3F);
        out += QStringView(pool_).mid(entry & 0xFFFFFF, length);
    }

    QString compute(char32_t c) {
        icu::UnicodeString s(static_cast<UChar32>(c));
        s = withoutMarks(decomposed(s));
        s.foldCase(U_FOLD_CASE_DEFAULT);
        s = withoutMarks(decomposed(s));
        icu::UnicodeString out;
        for (int32_t i = 0; i < s.length();) {
            const UChar32 cp = s.char32At(i);
            out.append(simplified(cp));
            i += U16_LENGTH(cp);
        }
        return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    }

    icu::UnicodeString decomposed(const icu::UnicodeString& s) const {
        if (!nfd_)
            return s;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out = nfd_->normalize(s, status);
        return U_SUCCESS(status) ? out : s;
    }

    static icu::UnicodeString withoutMarks(const icu::UnicodeString& s) {
        icu::UnicodeString out;
        for (int32_t i = 0; i < s.length();) {
            const UChar32 cp = s.char32At(i);
            if (!(U_GET_GC_MASK(cp) & U_GC_MN_MASK))
                out.append(cp);
            i += U16_LENGTH(cp);
        }
        return out;
    }

    // A Traditional character's Simplified form where the transform maps it to
    // one character; anything else as it is.
    UChar32 simplified(UChar32 cp) {
        if (!u_hasBinaryProperty(cp, UCHAR_UNIFIED_IDEOGRAPH))
            return cp;
        if (!hantHans_) {
            UErrorCode status = U_ZERO_ERROR;
            hantHans_.reset(
                icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                hantHans_.reset();
            if (!hantHans_)
                return cp;
        }
        icu::UnicodeString s(cp);
        hantHans_->transliterate(s);
        return s.countChar32() == 1 ? s.char32At(0) : cp;
    }

    const icu::Normalizer2* nfd_ = nullptr;
    std::unique_ptr<icu::Transliterator> hantHans_;
    std::vector<quint32> bmp_;
    QString pool_;
    std::unordered_map<char32_t, QString> astral_;
};

// Each thread folds with its own tables; they fill as characters are met.
Folder& folder() {
    thread_local Folder instance;
    return instance;
}

void foldInto(QStringView text, QString& out) {
    Folder& f = folder();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            f.append(QChar::surrogateToUcs4(u, text[i + 1].unicode()), out);
            ++i;
        } else {
            f.append(u, out);
        }
    }
}

// A text's fold with the way back: owner[f] is the offset in the text of the
// code point whose fold holds folded unit f. The buffers belong to the thread
// and keep their storage from search to search: a two-hour transcript is
// folded on every change while a search is open.
struct FoldedText {
    QString folded;
    std::vector<qint32> owner;

    void fold(const QString& text) {
        const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        folded.resize(0);
        folded.reserve(n);
        owner.clear();
        owner.reserve(static_cast<size_t>(n));
        Folder& f = folder();
        for (qsizetype i = 0; i < n;) {
            const char16_t u = d[i];
            if (u < 0x80) {
                folded.append(QChar(u >= 'A' && u <= 'Z' ? u + 32 : u));
                owner.push_back(static_cast<qint32>(i));
                ++i;
                continue;
            }
            const qsizetype at = i;
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
                f.append(QChar::surrogateToUcs4(u, d[i + 1]), folded);
                i += 2;
            } else {
                f.append(u, folded);
                ++i;
            }
            owner.resize(static_cast<size_t>(folded.size()), static_cast<qint32>(at));
        }
    }
};

FoldedText& scratch() {
    thread_local FoldedText instance;
    return instance;
}

qsizetype codePointEnd(const QString& text, qsizetype at) {
    const qsizetype n = text.size();
    if (at + 1 < n && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return at + 2;
    return at + 1;
}

// Whether the code point at `at` folds to nothing (a nonspacing mark).
bool foldsToNothing(const QString& text, qsizetype at) {
    const qsizetype end = codePointEnd(text, at);
    QString out;
    foldInto(QStringView(text).mid(at, end - at), out);
    return out.isEmpty();
}

} // namespace

QString TranscriptSearch::folded(const QString& text) {
    QString out;
    out.reserve(text.size());
    foldInto(text, out);
    return out;
}

std::vector<TextRange> TranscriptSearch::matches(const QString& query, const QString& text) {
    std::vector<TextRange> out;
    const QString needle = folded(kr::text::trimmed(query));
    if (needle.isEmpty() || text.isEmpty())
        return out;
    FoldedText& hay = scratch();
    hay.fold(text);
    const QStringView haystack(hay.folded);
    const qsizetype size = haystack.size();
    const auto owner = [&](qsizetype f) { return hay.owner[static_cast<size_t>(f)]; };
    const QStringMatcher matcher(needle);
    qsizetype from = 0;
    while (from < size) {
        const qsizetype at = needle.size() == 1 ? haystack.indexOf(needle[0], from)
                                                : matcher.indexIn(haystack, from);
        if (at < 0)
            break;
        const qsizetype end = at + needle.size();
        // Only whole characters match: the hit begins with the fold of a code
        // point that starts a character, and ends with the fold of a code point
        // after which the character ends (or only marks that fold to nothing
        // follow before it does).
        const qsizetype lower = owner(at);
        bool whole =
            (at == 0 || owner(at - 1) != lower) && kr::text::isGraphemeBoundary(text, lower);
        qsizetype upper = codePointEnd(text, owner(end - 1));
        if (whole && end < size && owner(end) == owner(end - 1))
            whole = false;
        while (whole && !kr::text::isGraphemeBoundary(text, upper)) {
            if (!foldsToNothing(text, upper))
                whole = false;
            else
                upper = codePointEnd(text, upper);
        }
        if (!whole) {
            from = at + 1;
            continue;
        }
        out.push_back({lower, upper});
        from = end;
    }
    return out;
}

} // namespace kr
