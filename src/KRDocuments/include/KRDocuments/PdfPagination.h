#pragma once

#include <QtGlobal>

namespace kr {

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

    // Lines arrive one at a time, in order, so that a long document need not
    // be laid out whole before its pages are known.
    class Pager {
    public:
        explicit Pager(qreal textHeight) : textHeight_(textHeight) {}
        // Whether the line begins a new page; the first line begins the first
        // page and is not counted as a break.
        bool startsPage(const Extent& line);
        // The top of the current page's first line.
        qreal pageTop() const { return pageTop_; }

    private:
        qreal textHeight_;
        qreal pageTop_ = 0;
        bool started_ = false;
    };
};

} // namespace kr
