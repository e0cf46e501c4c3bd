#pragma once

#include <QtGlobal>
#include <vector>

namespace kr::ui {

// Pages of laid-out lines in one pass, without laying anything out again. A
// page holds lines for as long as the bottom of the next one lies no more than
// the page's text height below the top of the page's first line; a line
// taller than that stands alone on its page.
class PdfPagination {
public:
    PdfPagination() = delete;

    struct Extent {
        qreal top = 0;
        qreal bottom = 0;
    };

    // The index of each page's first line; one empty page (start 0) when there
    // are no lines.
    static std::vector<size_t> pageStarts(const std::vector<Extent>& lines, qreal textHeight);
};

} // namespace kr::ui
