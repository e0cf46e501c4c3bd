#pragma once

#include "KRCore/Identifiers.h"
#include "KRPersistence/Session.h"
#include "deleted/DeletedRow.h"
#include "deleted/DeletedSort.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <vector>

namespace kr::ui {

class LibraryViewModel;
class TitleCollator;

// The rows of the Recently Deleted table: the library's deleted sessions with
// their days left at the current time, in the stored sort's order, under the
// columns Name, Date Deleted, Length and Days Left. Rebuilt whenever the
// library's sessions change (and when asked); a rebuild that yields the same
// rows changes nothing.
class DeletedRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
    };
    using Clock = std::function<Date()>;

    explicit DeletedRowsModel(LibraryViewModel& library, QObject* parent = nullptr);

    // The current time for days left; Date::now unless replaced.
    void setClock(Clock clock);
    // Qt's own sort(column, order) stays callable beside the accessor.
    using QAbstractTableModel::sort;
    const DeletedSort& sort() const { return sort_; }
    void setSort(const DeletedSort& sort);

    // The rows deleted sessions make at now, in the sort's order.
    static std::vector<DeletedRow> rowsOf(const std::vector<SessionSummary>& deleted,
                                          const DeletedSort& sort, Date now,
                                          const TitleCollator& collator);
    const std::vector<DeletedRow>& rows() const { return rows_; }
    // The row of a session, -1 when it is not listed.
    int rowOf(const QUuid& id) const;
    // Builds the rows anew from the library at the current time.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QPointer<LibraryViewModel> library_;
    Clock clock_;
    DeletedSort sort_;
    std::vector<DeletedRow> rows_;
};

} // namespace kr::ui
