#pragma once

#include "deleted/DeletedRow.h"

#include <QString>
#include <optional>
#include <vector>

namespace kr::ui {

class TitleCollator;

// How the Recently Deleted table is sorted: a column and a direction, stored
// in the user defaults as "<column>.<ascending|descending>"
// (settings::recentlyDeletedSort, whose fallback is the default below).
struct DeletedSort {
    enum class Column { name, dateDeleted, length, daysLeft };

    Column column = Column::dateDeleted;
    bool ascending = false;

    // "dateDeleted.descending" and the like.
    QString rawValue() const;
    // Never fails: anything but exactly a known column and "ascending" or
    // "descending" (empty pieces between the dots dropped) reads as the
    // default, dateDeleted descending.
    static DeletedSort fromRawValue(const QString& raw);
    static QString columnRawValue(Column column);

    // The table's columns in order (Name, Date Deleted, Length, Days Left).
    static constexpr int columnCount = 4;
    int section() const { return static_cast<int>(column); }
    // The sort a click on a column header asks for; none for a column the table
    // does not have.
    static std::optional<DeletedSort> fromSection(int section, bool ascending);

    // Whether a comes before b: by the column (titles by the collator), in the
    // direction; rows that tie come newest deletion first in either direction.
    bool before(const DeletedRow& a, const DeletedRow& b, const TitleCollator& collator) const;
    void sort(std::vector<DeletedRow>& rows, const TitleCollator& collator) const;

    friend bool operator==(const DeletedSort&, const DeletedSort&) = default;
};

} // namespace kr::ui
