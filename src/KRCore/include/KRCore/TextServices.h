#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Unicode text services on ICU. Wherever the system counts, compares or cuts
// text it works in user-perceived characters (extended grapheme clusters), and
// trimming removes whitespace and newlines.
namespace kr::text {

// UTF-16 offsets of the grapheme-cluster boundaries of s, from 0 to s.size()
// inclusive (so an empty string gives {0}).
std::vector<qsizetype> graphemeBoundaries(const QString& s);
// The same into a vector of the caller's, whose storage is reused: callers that
// segment long texts over and over keep one.
void graphemeBoundaries(const QString& s, std::vector<qsizetype>& out);
// Whether s holds only code units that are always characters of their own (no
// CR, surrogates, combining marks, joiners, Hangul jamo...), so that every
// offset is a boundary and offsets count characters. Nearly all text is; a
// false answer only means the boundaries have to be found.
bool eachUnitIsAGrapheme(QStringView s);
// Whether a UTF-16 offset of s (0 to s.size()) is a grapheme-cluster boundary.
bool isGraphemeBoundary(const QString& s, qsizetype offset);
qsizetype graphemeCount(const QString& s);
QStringList graphemes(const QString& s);
// UTF-16 offsets of the sentence boundaries of s by Unicode's sentence rules
// (ICU, root locale), from 0 to s.size() inclusive: a sentence ends at the full
// stops of every script (".", "。", "！", "।", "؟", "۔", "።", ...) and
// at line breaks, and keeps the spaces after its end. Always on character
// boundaries.
std::vector<qsizetype> sentenceBoundaries(const QString& s);
// The same for words by Unicode's word rules, with ICU's dictionaries for
// scripts written without spaces (Chinese, Japanese, Thai, ...).
std::vector<qsizetype> wordBoundaries(const QString& s);
// The first / last n characters (all of s when it is shorter).
QString graphemePrefix(const QString& s, qsizetype n);
QString graphemeSuffix(const QString& s, qsizetype n);
// s without its first n characters.
QString graphemeDropFirst(const QString& s, qsizetype n);

bool isWhitespaceOrNewline(char32_t c);
bool isLetter(char32_t c);      // general categories L* and M*
bool isNumber(char32_t c);      // general categories N*
bool isPunctuation(char32_t c); // general categories P*
bool isIdeographic(char32_t c); // the Unicode Ideographic property
// LF, VT, FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t c);
// A tab or any Unicode space separator (no-break and ideographic spaces too);
// never a line break.
bool isHorizontalSpace(char32_t c);
// Removes whitespace and newlines at both ends.
QString trimmed(const QString& s);
// Removes the UTF-16 code units at both ends that `drop` accepts: for rules
// narrower than trimmed(), about characters that are one unit long (spaces,
// tabs, punctuation of the Basic Multilingual Plane).
template <typename Drop>
QString trimmedWhere(const QString& s, Drop drop) {
    qsizetype b = 0, e = s.size();
    while (b < e && drop(s[b]))
        ++b;
    while (e > b && drop(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Removes horizontal space (isHorizontalSpace) at both ends; line breaks stay.
QString trimmedHorizontally(QStringView s);

QString nfc(const QString& s);
QString nfd(const QString& s);
// Equality of Unicode text: canonically equivalent sequences are equal.
bool canonicallyEqual(const QString& a, const QString& b);

struct FoldOptions {
    bool caseInsensitive = true;
    bool diacriticInsensitive = true;
    bool widthInsensitive = true;
};
// A folded form for comparison and search: case folded, diacritics removed and
// full/half-width forms unified as the options say. Locale independent.
QString folded(const QString& s, FoldOptions options = {});
// Locale-independent lower-casing.
QString lowercased(const QString& s);
// The ICU transform "Hant-Hans" (Traditional to Simplified Chinese).
QString hantToHans(const QString& s);

} // namespace kr::text
