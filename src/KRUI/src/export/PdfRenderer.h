#pragma once

#include "text/AttributedText.h"

#include <QByteArray>
#include <QSizeF>
#include <optional>

namespace kr::ui {

// Typesets styled text onto pages of a given paper size as a PDF: one column
// 96 points narrower than the paper, 48-point margins at the left and top, no
// headers, footers or page numbers. The text is laid out once (a document made
// and used on the calling thread alone), its lines collected in one pass and
// paginated without laying anything out again. Text without a colour of its
// own is black; coloured runs take their light-appearance colour.
class PdfRenderer {
public:
    PdfRenderer() = delete;

    static constexpr qreal margin = 48;

    struct Pages {
        QByteArray pdf;
        int count = 0;
    };

    // Nothing when the PDF engine cannot write.
    static std::optional<Pages> render(const AttributedText& text, QSizeF paper);
    // The text as printed on paper: secondary colours of the light appearance.
    static AttributedText forPaper(const AttributedText& text);
};

} // namespace kr::ui
