#include "export/PdfPagination.h"

namespace kr::ui {

std::vector<size_t> PdfPagination::pageStarts(const std::vector<Extent>& lines, qreal textHeight) {
    std::vector<size_t> starts = {0};
    for (size_t i = 1; i < lines.size(); ++i) {
        const qreal pageTop = lines[starts.back()].top;
        // Written so that a height that is not a number never starts a page:
        // every line then shares the first page rather than looping.
        if (lines[i].bottom - pageTop > textHeight)
            starts.push_back(i);
    }
    return starts;
}

} // namespace kr::ui
