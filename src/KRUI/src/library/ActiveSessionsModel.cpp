#include "library/ActiveSessionsModel.h"

#include "library/LibraryViewModel.h"

namespace kr::ui {

ActiveSessionsModel::ActiveSessionsModel(LibraryViewModel& library, QObject* parent)
    : SessionRowsModel(library, parent) {
    start();
}

std::vector<SessionSummary> ActiveSessionsModel::rowsOf(const LibraryViewModel& library) const {
    return library.activeSessions();
}

} // namespace kr::ui
