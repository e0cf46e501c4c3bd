#pragma once

#include "KRPersistence/Session.h"

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

namespace kr::ui {

class LibraryViewModel;

// A list model over some of the library's rows, for the list views. It keeps
// its own copy of the rows and, whenever the library's rows change, brings it
// up to date with row-level removes, inserts and changes (never a reset for a
// change), so views keep their selection and scroll position. rowCount() and
// data() only read the copy.
class SessionRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        DateRole,                  // QDateTime (UTC)
        DurationRole,              // double, seconds
        DeletedAtRole,             // QDateTime (UTC), invalid when not deleted
        IsPendingRole,             // bool
        DetectedTypeRole,          // QString, empty when none
        AudioFileNameRole,         // QString, empty when none
    };

    ~SessionRowsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<SessionSummary>& rows() const { return rows_; }
    const SessionSummary& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    // The row of a session, -1 when it is not listed.
    int rowOf(const QUuid& id) const;

protected:
    explicit SessionRowsModel(LibraryViewModel& library, QObject* parent);
    // The rows this model lists, in order, from the library's rows.
    virtual std::vector<SessionSummary> rowsOf(const LibraryViewModel& library) const = 0;
    // Fills the copy; called by the subclass's constructor.
    void start();

private:
    void refresh();
    void apply(std::vector<SessionSummary> next);

    QPointer<LibraryViewModel> library_;
    std::vector<SessionSummary> rows_;
    // No session appears twice among the rows.
    bool rowsUnique_ = true;
};

} // namespace kr::ui
