#pragma once

#include "KRDocuments/TextRange.h"

#include <optional>
#include <vector>

namespace kr {

// The matches of one search in every pane of an area (an original and its
// translation side by side) and the one match that is active.
struct TranscriptSearchResults {
    struct Position {
        qsizetype pane = 0;
        qsizetype index = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };

    // One list per pane, in the order the texts were given, in text order.
    std::vector<std::vector<TextRange>> panes;
    std::optional<Position> active;

    // No panes and no active match: what owners show while no search runs.
    static TranscriptSearchResults none() { return {}; }
    qsizetype total() const;
    // The 1-based number of the active match counted across all panes.
    std::optional<qsizetype> activeOrdinal() const;

    friend bool operator==(const TranscriptSearchResults&,
                           const TranscriptSearchResults&) = default;
};

} // namespace kr
