#include "library/DeletedSessionsModel.h"

#include "library/LibraryViewModel.h"

namespace kr::ui {

DeletedSessionsModel::DeletedSessionsModel(LibraryViewModel& library, QObject* parent)
    : SessionRowsModel(library, parent) {
    start();
}

std::vector<SessionSummary> DeletedSessionsModel::rowsOf(const LibraryViewModel& library) const {
    return library.deletedSessions();
}

} // namespace kr::ui
