/*
 * Orders deleted rows by one column and direction, and converts that choice to and from stored
 * text and a table section. Unreadable text falls back to the default sort, whereas a section out
 * of range gives no sort at all.
 */
#include "deleted/DeletedSort.h"

#include "deleted/TitleCollator.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace kr::ui {

namespace {

// Read in both directions, so a renamed entry here makes text written earlier unreadable.
constexpr std::array<std::pair<DeletedSort::Column, const char*>, 4> columns{{
    {DeletedSort::Column::name, "name"},
    {DeletedSort::Column::dateDeleted, "dateDeleted"},
    {DeletedSort::Column::length, "length"},
    {DeletedSort::Column::daysLeft, "daysLeft"},
}};

template <typename T>
int order(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

QString DeletedSort::columnRawValue(Column column) {
    for (const auto& [c, raw] : columns)
        if (c == column)
            return QString::fromLatin1(raw);
    return {};
}

QString DeletedSort::rawValue() const {
    return columnRawValue(column) + u'.' +
           (ascending ? QStringLiteral("ascending") : QStringLiteral("descending"));
}

DeletedSort DeletedSort::fromRawValue(const QString& raw) {
    // Empty pieces are dropped, so "length..ascending" reads the same as "length.ascending".
    const QStringList pieces = raw.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return {};
    for (const auto& [c, name] : columns) {
        if (pieces[0] != QLatin1String(name))
            continue;
        if (pieces[1] == u"ascending")
            return {c, true};
        if (pieces[1] == u"descending")
            return {c, false};
        return {};
    }
    return {};
}

std::optional<DeletedSort> DeletedSort::fromSection(int section, bool ascending) {
    // Checked before the cast, so that no number outside the columns becomes an enum value.
    if (section < 0 || section >= columnCount)
        return std::nullopt;
    return DeletedSort{static_cast<Column>(section), ascending};
}

bool DeletedSort::before(const DeletedRow& a, const DeletedRow& b,
                         const TitleCollator& collator) const {
    int c = 0;
    switch (column) {
    case Column::name:
        c = collator.compare(a.title, b.title);
        break;
    case Column::dateDeleted:
        c = order(a.deletedAt, b.deletedAt);
        break;
    case Column::length:
        c = order(a.duration, b.duration);
        break;
    case Column::daysLeft:
        c = order(a.daysLeft, b.daysLeft);
        break;
    }
    // Descending flips the comparison instead of negating the result: equal rows must not each
    // come before the other, or the sort's ordering requirement breaks.
    if (c != 0)
        return ascending ? c < 0 : c > 0;
    // Ties go to the latest deletion in either direction: of two 60 s rows deleted at 100 and 200,
    // the one at 200 comes first.
    return a.deletedAt > b.deletedAt;
}

void DeletedSort::sort(std::vector<DeletedRow>& rows, const TitleCollator& collator) const {
    std::stable_sort(rows.begin(), rows.end(), [&](const DeletedRow& a, const DeletedRow& b) {
        return before(a, b, collator);
    });
}

} // namespace kr::ui
