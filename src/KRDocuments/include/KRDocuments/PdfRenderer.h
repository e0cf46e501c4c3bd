#pragma once

#include "KRDocuments/AttributedText.h"

#include <QByteArray>
#include <QSizeF>
#include <optional>

namespace kr {

// Typesets styled text onto pages of a given paper size as a PDF: one column
// 96 points narrower than the paper, 48-point margins at the left and top, no
// headers, footers or page numbers. The text is laid out a slice of paragraphs
// at a time (documents made and used on the calling thread alone) and its
// lines paginated as they come, each laid out once and placed exactly where one
// document holding the whole text would place it. Text without a colour of its
// own is black; coloured runs keep their colour (the caller chose the paper's).
class PdfRenderer {
public:
    PdfRenderer() = delete;

    static constexpr qreal margin = 48;

    struct Pages {
        QByteArray pdf;
        int count = 0;
    };

    // About how many characters are laid out at a time (whole paragraphs):
    // some ten pages, enough that a slice costs little beyond its text.
    static constexpr qsizetype sliceCharacters = 32 * 1024;

    // Nothing when the PDF engine cannot write. The slice size changes the
    // memory in use, never the pages.
    static std::optional<Pages> render(const AttributedText& text, QSizeF paper,
                                       qsizetype sliceCharacters = PdfRenderer::sliceCharacters);
    // The text as printed on paper: without ligatures where the script does
    // without them, so the page text reads back as written.
    static AttributedText forPaper(const AttributedText& text);
};

} // namespace kr
