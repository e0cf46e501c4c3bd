#pragma once

#include "KRDocuments/TextRange.h"
#include "KRDocuments/TranscriptSearchResults.h"

#include <QString>
#include <optional>
#include <vector>

namespace kr {

// The matches one pane shows and which of them, if any, is the active match.
struct SearchHighlights {
    std::vector<TextRange> ranges;
    // Index into ranges; none when the active match is in another pane or there
    // is none.
    std::optional<qsizetype> activeIndex;

    // Pane i's share of some results; empty for a pane the results don't have.
    static SearchHighlights of(const TranscriptSearchResults& results, qsizetype pane);
    // The range as UTF-16 location and length in text; none when it reaches
    // beyond the end of text (a range found in a longer, older text).
    static std::optional<TextRange> nsRange(const TextRange& range, const QString& text);

    // The active range, when the active index lies within the ranges.
    std::optional<TextRange> activeRange() const;

    friend bool operator==(const SearchHighlights&, const SearchHighlights&) = default;
};

} // namespace kr
