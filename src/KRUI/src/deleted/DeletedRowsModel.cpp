/*
 * Keeps a sorted snapshot of the library's deleted sessions and serves it to a table view cell by
 * cell. The constructor and refresh() both build that snapshot through rowsOf(), and a library
 * change, a new clock or a new sort leads to refresh(). Cells and row lookups read the snapshot,
 * not the library, so the days left shown are those of the last rebuild. Dates and lengths are
 * kept as raw values, which the sort compares, and become text when data() is asked for them.
 */
#include "deleted/DeletedRowsModel.h"

#include "KRCore/Messages.h"
#include "deleted/DeletedDateText.h"
#include "deleted/RecentlyDeletedPane.h"
#include "deleted/TitleCollator.h"
#include "kit/Palette.h"
#include "library/DurationLabel.h"
#include "library/LibraryViewModel.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <limits>

namespace kr::ui {

namespace {

// The application font when all its digits are one width, else the system's
// fixed-pitch font: lengths in a column then line up digit by digit.
QFont digitsFont() {
    const QFont font = QGuiApplication::font();
    const QFontMetricsF metrics(font);
    // The width of 0 is the yardstick: one digit that differs from it is enough to give up the
    // application font.
    const qreal zero = metrics.horizontalAdvance(u'0');
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (!qFuzzyCompare(metrics.horizontalAdvance(QChar(d)), zero))
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return font;
}

} // namespace

DeletedRowsModel::DeletedRowsModel(LibraryViewModel& library, QObject* parent)
    : QAbstractTableModel(parent), library_(&library), clock_([] { return Date::now(); }) {
    connect(&library, &LibraryViewModel::sessionsChanged, this, &DeletedRowsModel::refresh);
    // Filled directly, without the reset signals of refresh(), since no view can be attached
    // during construction.
    rows_ = rowsOf(library.deletedSessions(), sort_, clock_(), TitleCollator::forInterface());
}

// The clock must be callable: an empty std::function would throw when the rebuild calls it.
void DeletedRowsModel::setClock(Clock clock) {
    clock_ = std::move(clock);
    refresh();
}

void DeletedRowsModel::setSort(const DeletedSort& sort) {
    if (sort == sort_)
        return;
    // Stored before the rebuild, which reads it. If the new order yields the same rows, the sort
    // still changes but no reset is signalled.
    sort_ = sort;
    refresh();
}

std::vector<DeletedRow> DeletedRowsModel::rowsOf(const std::vector<SessionSummary>& deleted,
                                                 const DeletedSort& sort, Date now,
                                                 const TitleCollator& collator) {
    std::vector<DeletedRow> rows;
    rows.reserve(deleted.size());
    for (const auto& summary : deleted) {
        // A missing date becomes the lowest finite double, so such a row counts as the oldest:
        // last when dates descend, first when they ascend.
        rows.push_back({summary.id, summary.title,
                        summary.deletedAt.value_or(Date{-std::numeric_limits<double>::max()}),
                        summary.duration, LibraryViewModel::daysUntilPurge(summary, now)});
    }
    sort.sort(rows, collator);
    return rows;
}

// The row number holds until the next reset, which may reorder the rows.
int DeletedRowsModel::rowOf(const QUuid& id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void DeletedRowsModel::refresh() {
    // The QPointer turns null once the library is destroyed; the last rows then stay in place.
    if (!library_)
        return;
    auto next = rowsOf(library_->deletedSessions(), sort_, clock_(), TitleCollator::forInterface());
    // A reset makes views drop their selection, so it is signalled for a real difference only.
    // Days left take part in the comparison, so a rebuild after a day has passed can differ with
    // the same sessions.
    if (next == rows_)
        return;
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
}

int DeletedRowsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeletedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : DeletedSort::columnCount;
}

QVariant DeletedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const DeletedRow& row = rows_[static_cast<size_t>(index.row())];
    // The column number is cast straight to the enum, while headerData() uses plain numbers;
    // reordering the columns means changing both.
    const auto column = static_cast<DeletedSort::Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case DeletedSort::Column::name:
            return row.title;
        case DeletedSort::Column::dateDeleted:
            return deletedDateText(row.deletedAt);
        case DeletedSort::Column::length:
            return durationLabel(row.duration);
        case DeletedSort::Column::daysLeft:
            return RecentlyDeletedPane::daysLeftLabel(row.daysLeft);
        }
        return {};
    case Qt::ForegroundRole:
        // The name column returns nothing here, which leaves its colour to the view.
        if (column != DeletedSort::Column::name)
            return Palette::secondaryLabel(QGuiApplication::palette());
        return {};
    case Qt::TextAlignmentRole:
        if (column == DeletedSort::Column::length)
            return QVariant::fromValue(Qt::AlignTrailing | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::FontRole:
        if (column == DeletedSort::Column::length)
            return digitsFont();
        return {};
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

QVariant DeletedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Matches the cell alignment in data(), so the Length heading sits over its right-hand figures
    // in a left-to-right layout.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == static_cast<int>(DeletedSort::Column::length)
                                        ? Qt::AlignTrailing
                                        : Qt::AlignLeading) |
                                   Qt::AlignVCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return KestrelRoom::tr("Name");
    case 1:
        return KestrelRoom::tr("Date Deleted");
    case 2:
        return KestrelRoom::tr("Length");
    case 3:
        return KestrelRoom::tr("Days Left");
    default:
        return {};
    }
}

} // namespace kr::ui
