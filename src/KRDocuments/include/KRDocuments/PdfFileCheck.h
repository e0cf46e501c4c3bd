#pragma once

#include <QByteArray>
#include <optional>

namespace kr {

// Whether PDF bytes are a whole document that other programs read as it is,
// checked before an export lets them replace the user's file: the file ends
// with "%%EOF", the last "startxref" right before it points at a classic
// cross-reference table, and the document opens without repairs, with the
// expected number of pages, and all its streams decode.
class PdfFileCheck {
public:
    PdfFileCheck() = delete;

    static bool isComplete(const QByteArray& pdf, std::optional<int> expectedPages = std::nullopt);
    // Only the end of the file: "startxref", the offset of a classic table,
    // "%%EOF" and nothing after it but line ends.
    static bool endsProperly(const QByteArray& pdf);
};

} // namespace kr
