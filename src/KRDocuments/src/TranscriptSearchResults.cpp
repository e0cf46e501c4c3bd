/*
 * Counts search hits over the panes and turns the active hit into one running number.
 */
#include "KRDocuments/TranscriptSearchResults.h"

namespace kr {

qsizetype TranscriptSearchResults::total() const {
    qsizetype sum = 0;
    for (const auto& pane : panes)
        sum += static_cast<qsizetype>(pane.size());
    return sum;
}

std::optional<qsizetype> TranscriptSearchResults::activeOrdinal() const {
    if (!active)
        return std::nullopt;
    qsizetype before = 0;
    for (qsizetype i = 0; i < active->pane && i < static_cast<qsizetype>(panes.size()); ++i)
        before += static_cast<qsizetype>(panes[static_cast<size_t>(i)].size());
    // With panes of 3 and 2 hits, pane 1 index 0 gives 3 + 0 + 1 = 4.
    return before + active->index + 1;
}

} // namespace kr
