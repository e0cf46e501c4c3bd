#pragma once

#include "KRCore/Identifiers.h"

#include <QString>
#include <QUuid>

namespace kr::ui {

// One row of the Recently Deleted table.
struct DeletedRow {
    QUuid id;
    QString title;
    // When the session was deleted; the distant past when it carries no date.
    Date deletedAt;
    // Length of the recording in seconds.
    double duration = 0;
    // Whole days until the library removes it, never below 0.
    int daysLeft = 0;

    friend bool operator==(const DeletedRow&, const DeletedRow&) = default;
};

} // namespace kr::ui
