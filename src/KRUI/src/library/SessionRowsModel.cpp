#include "library/SessionRowsModel.h"

#include "library/LibraryViewModel.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace kr::ui {

namespace {

// Rows that look the same in a list; exact values, as a view shows them.
bool sameRow(const SessionSummary& a, const SessionSummary& b) {
    return a.id == b.id && a.date.secondsSinceReference == b.date.secondsSinceReference &&
           a.title == b.title && a.audioFileName == b.audioFileName && a.duration == b.duration &&
           a.deletedAt == b.deletedAt && a.isPending == b.isPending &&
           a.detectedType == b.detectedType;
}

QDateTime dateTime(Date d) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(d.unixSeconds() * 1000.0), Qt::UTC);
}

} // namespace

SessionRowsModel::SessionRowsModel(LibraryViewModel& library, QObject* parent)
    : QAbstractListModel(parent), library_(&library) {
    connect(&library, &LibraryViewModel::sessionsChanged, this, &SessionRowsModel::refresh);
}

SessionRowsModel::~SessionRowsModel() = default;

void SessionRowsModel::start() {
    beginResetModel();
    rows_ = rowsOf(*library_);
    QSet<QUuid> seen;
    for (const auto& r : rows_)
        seen.insert(r.id);
    rowsUnique_ = seen.size() == static_cast<qsizetype>(rows_.size());
    endResetModel();
}

int SessionRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SessionRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const SessionSummary& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.title;
    case IdRole:
        return r.id;
    case DateRole:
        return dateTime(r.date);
    case DurationRole:
        return r.duration;
    case DeletedAtRole:
        return r.deletedAt ? dateTime(*r.deletedAt) : QDateTime();
    case IsPendingRole:
        return r.isPending;
    case DetectedTypeRole:
        return r.detectedType.value_or(QString());
    case AudioFileNameRole:
        return r.audioFileName.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionRowsModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(DateRole, "date");
    names.insert(DurationRole, "duration");
    names.insert(DeletedAtRole, "deletedAt");
    names.insert(IsPendingRole, "isPending");
    names.insert(DetectedTypeRole, "detectedType");
    names.insert(AudioFileNameRole, "audioFileName");
    return names;
}

int SessionRowsModel::rowOf(const QUuid& id) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

void SessionRowsModel::refresh() {
    if (library_)
        apply(rowsOf(*library_));
}

// Turns the copy into `next` with the fewest row signals it can find in one
// pass: rows that keep their relative order stay (and change in place), the
// others are removed, and the new ones inserted where they belong. A row that
// moved is removed and inserted again.
void SessionRowsModel::apply(std::vector<SessionSummary> next) {
    QHash<QUuid, int> nextIndex;
    nextIndex.reserve(static_cast<qsizetype>(next.size()));
    bool unique = true;
    for (size_t j = 0; j < next.size() && unique; ++j)
        unique = !nextIndex.contains(next[j].id) &&
                 (nextIndex.insert(next[j].id, static_cast<int>(j)), true);
    if (!unique || !rowsUnique_) {
        // Two rows of one session (two files carrying it) cannot be told
        // apart by identifier; such a list is read anew.
        beginResetModel();
        rows_ = std::move(next);
        rowsUnique_ = unique;
        endResetModel();
        return;
    }

    // 1. Keep the rows whose new positions rise in their current order.
    std::vector<bool> keep(rows_.size(), false);
    int lastKept = -1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int j = nextIndex.value(rows_[i].id, -1);
        if (j > lastKept) {
            keep[i] = true;
            lastKept = j;
        }
    }
    // 2. Remove the others, last first, a run of neighbours at a time.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
        if (keep[static_cast<size_t>(i)]) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !keep[static_cast<size_t>(first - 1)])
            --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
    // 3. Walk the new list: kept rows are refreshed in place, the rest inserted.
    size_t k = 0;
    for (size_t j = 0; j < next.size();) {
        if (k < rows_.size() && rows_[k].id == next[j].id) {
            if (!sameRow(rows_[k], next[j])) {
                rows_[k] = std::move(next[j]);
                const QModelIndex at = index(static_cast<int>(k));
                emit dataChanged(at, at);
            }
            ++k;
            ++j;
            continue;
        }
        size_t end = j + 1;
        while (end < next.size() && !(k < rows_.size() && rows_[k].id == next[end].id))
            ++end;
        beginInsertRows({}, static_cast<int>(k), static_cast<int>(k + (end - j) - 1));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(k),
                     std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(j)),
                     std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(end)));
        endInsertRows();
        k += end - j;
        j = end;
    }
}

} // namespace kr::ui
