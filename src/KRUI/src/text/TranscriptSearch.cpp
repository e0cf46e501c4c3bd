#include "text/TranscriptSearch.h"

#include "KRCore/TextServices.h"

#include <memory>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace kr::ui {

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

// A text's fold with the way back: the folded units of character k run from
// starts[k] to starts[k + 1], and owner[f] is the character of folded unit f.
struct FoldedText {
    QString folded;
    std::vector<qsizetype> boundaries;
    std::vector<qsizetype> starts;
    std::vector<qint32> owner;

    explicit FoldedText(const QString& text) : boundaries(kr::text::graphemeBoundaries(text)) {
        const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        folded.reserve(n);
        starts.reserve(boundaries.size());
        owner.reserve(static_cast<size_t>(n));
        Folder& f = folder();
        qint32 k = -1;
        qsizetype nextBoundary = 0;
        for (qsizetype i = 0; i < n;) {
            if (i == nextBoundary) {
                ++k;
                starts.push_back(folded.size());
                nextBoundary = boundaries[static_cast<size_t>(k) + 1];
            }
            const char16_t u = d[i];
            if (u < 0x80) {
                folded += QChar(u >= 'A' && u <= 'Z' ? u + 32 : u);
                owner.push_back(k);
                ++i;
                continue;
            }
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
                f.append(QChar::surrogateToUcs4(u, d[i + 1]), folded);
                i += 2;
            } else {
                f.append(u, folded);
                ++i;
            }
            owner.resize(static_cast<size_t>(folded.size()), k);
        }
        starts.push_back(folded.size());
    }
};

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
    const FoldedText hay(text);
    const QStringView haystack(hay.folded);
    qsizetype from = 0;
    while (from < haystack.size()) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            break;
        const qsizetype end = at + needle.size();
        const auto first = static_cast<size_t>(hay.owner[static_cast<size_t>(at)]);
        const auto last = static_cast<size_t>(hay.owner[static_cast<size_t>(end - 1)]);
        // Only whole characters match: the hit must begin where its first
        // character's fold begins and end where its last one's ends.
        if (hay.starts[first] != at || hay.starts[last + 1] != end) {
            from = at + 1;
            continue;
        }
        out.push_back({hay.boundaries[first], hay.boundaries[last + 1]});
        from = end;
    }
    return out;
}

} // namespace kr::ui
