#pragma once

#include "library/SessionRowsModel.h"

namespace kr::ui {

// The library list's rows: the sessions that are neither deleted nor pending,
// in the library's order.
class ActiveSessionsModel final : public SessionRowsModel {
    Q_OBJECT

public:
    explicit ActiveSessionsModel(LibraryViewModel& library, QObject* parent = nullptr);

protected:
    std::vector<SessionSummary> rowsOf(const LibraryViewModel& library) const override;
};

} // namespace kr::ui
