#include "KRDocuments/PdfPagination.h"

namespace kr {

bool PdfPagination::Pager::startsPage(const Extent& line) {
    if (!started_) {
        started_ = true;
        pageTop_ = line.top;
        return false;
    }
    // Written so that a height that is not a number never starts a page:
    // every line then shares the first page rather than looping.
    if (!(line.bottom - pageTop_ > textHeight_))
        return false;
    pageTop_ = line.top;
    return true;
}

} // namespace kr
