#pragma once

#include <QtGlobal>

namespace kr {

// A half-open stretch of one text, in UTF-16 code units (QString indexes). The
// text views and the search only ever make ranges whose ends fall on character
// (grapheme cluster) boundaries, so a range can be handed to Qt's text classes
// as it is.
struct TextRange {
    qsizetype lower = 0;
    qsizetype upper = 0;

    qsizetype length() const { return upper - lower; }
    bool isEmpty() const { return upper == lower; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace kr
