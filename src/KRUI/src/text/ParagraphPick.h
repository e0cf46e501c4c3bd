#pragma once

namespace kr::ui {

// A paragraph the user picked in one of two facing columns (an original and its
// translation). The owner makes a new token for every pick; a column reacts to
// a token once.
struct ParagraphPick {
    int row = 0;
    int side = 0;
    int token = 0;
    friend bool operator==(const ParagraphPick&, const ParagraphPick&) = default;
};

} // namespace kr::ui
