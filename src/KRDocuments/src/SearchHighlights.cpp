/*
 * Pairs one pane's search matches with the index of the active match, if that lies in the same
 * pane, and hands out ranges only after checking their bounds.
 */
#include "KRDocuments/SearchHighlights.h"

namespace kr {

SearchHighlights SearchHighlights::of(const TranscriptSearchResults& results, qsizetype pane) {
    SearchHighlights out;
    if (pane >= 0 && pane < static_cast<qsizetype>(results.panes.size()))
        out.ranges = results.panes[static_cast<size_t>(pane)];
    if (results.active && results.active->pane == pane)
        out.activeIndex = results.active->index;
    return out;
}

// An empty range at the very end passes: 5 to 5 in a text of length 5.
std::optional<TextRange> SearchHighlights::nsRange(const TextRange& range, const QString& text) {
    if (range.lower < 0 || range.upper < range.lower || range.upper > text.size())
        return std::nullopt;
    return range;
}

std::optional<TextRange> SearchHighlights::activeRange() const {
    if (!activeIndex || *activeIndex < 0 || *activeIndex >= static_cast<qsizetype>(ranges.size()))
        return std::nullopt;
    return ranges[static_cast<size_t>(*activeIndex)];
}

} // namespace kr
