#pragma once

#include "KRDocuments/AttributedText.h"

#include <optional>

namespace kr {

// Measuring styled text without showing it, laid out as the selectable views
// lay it out (no margins, no padding). The documents that measure are kept per
// width and updated only where a text changed, so measuring a growing text
// again costs its change. GUI thread only.
class TextMeasure {
public:
    TextMeasure() = delete;

    // The height of the laid-out text at a width; 0 for an empty text or a
    // width that is not above 0.
    static qreal height(const AttributedText& text, qreal width);
    // The top of the line holding the character at a UTF-16 index; nothing for
    // an index outside the text or a width that is not above 0.
    static std::optional<qreal> top(qsizetype index, const AttributedText& text, qreal width);
};

} // namespace kr
