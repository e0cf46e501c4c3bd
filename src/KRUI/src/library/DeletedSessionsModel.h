#pragma once

#include "library/SessionRowsModel.h"

namespace kr::ui {

// The Recently Deleted table's rows: the deleted sessions, newest deletion first.
class DeletedSessionsModel final : public SessionRowsModel {
    Q_OBJECT

public:
    explicit DeletedSessionsModel(LibraryViewModel& library, QObject* parent = nullptr);

protected:
    std::vector<SessionSummary> rowsOf(const LibraryViewModel& library) const override;
};

} // namespace kr::ui
