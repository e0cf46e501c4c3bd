#pragma once

#include "KRDocuments/TextRange.h"

#include <QString>
#include <vector>

namespace kr {

// Finding what the user typed in a shown text. The comparison ignores case and
// diacritical marks, treats canonically equivalent text as equal and reads
// Traditional Chinese characters as their Simplified forms, so a search typed
// either way finds a translation converted to Simplified Chinese. Matches never
// overlap, come in text order and cover whole characters of the text, which may
// make a match longer or shorter than the query.
class TranscriptSearch {
public:
    TranscriptSearch() = delete;

    // The query is trimmed of white space first; an empty query or text has no
    // matches.
    static std::vector<TextRange> matches(const QString& query, const QString& text);
    // The comparison form of a text, as matches() compares it.
    static QString folded(const QString& text);
};

} // namespace kr
