#pragma once

#include "KRCore/UserDefaults.h"
#include "deleted/RecentlyDeletedAction.h"
#include "library/LibraryViewModel.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QLabel;

class QStackedWidget;
class QTableView;

namespace kr::ui {

class DeletedRowsModel;

// Recently Deleted: the table of sessions the user deleted, kept for 30 days
// before the library removes them with their recordings. From here sessions are
// restored, or deleted for good after a confirmation. The pane owns only its
// sort, kept in the user defaults; the rows, the selection in the table and
// the pending confirmation belong to the library, which also does every
// restore and purge.
class RecentlyDeletedPane : public QWidget {
    Q_OBJECT

public:
    RecentlyDeletedPane(LibraryViewModel& library, std::shared_ptr<UserDefaults> defaults,
                        QWidget* parent = nullptr);
    ~RecentlyDeletedPane() override;

    // "%n sessions · Kept for 30 days, then deleted permanently", or
    // "<selected> of <count> selected · Kept for 30 days, …" once something is
    // selected, the numbers in the interface's locale.
    static QString status(long long count, long long selected);
    // The confirmation's title for a purge request (one session, several, or all).
    static QString purgeTitle(const std::optional<LibraryViewModel::PurgeRequest>& request);
    // The confirmation's destructive button: "Delete", or "Delete All" for all.
    static QString purgeButtonTitle(const std::optional<LibraryViewModel::PurgeRequest>& request);
    static QString purgeMessage();
    // "Soon" for 0, otherwise the number of days.
    static QString daysLeftLabel(int days);

    // The stored sort ("dateDeleted.descending" and the like).
    QString sortKey() const;

    // The pieces, for the window around the pane and for tests.
    QTableView* table() const { return table_; }
    DeletedRowsModel* rowsModel() const { return model_; }
    QWidget* emptyState() const { return empty_; }
    bool showsEmptyState() const;
    QLabel* statusLabel() const { return status_; }
    QAction* action(RecentlyDeletedAction action) const;
    // The confirmation while it is shown.
    QMessageBox* confirmation() const { return alert_; }
    // The context menu's items for a click at a point of the table's viewport:
    // none outside the rows; Restore and Delete Now… for the selection when the
    // row clicked is selected, else for that row.
    QList<QAction*> contextActions(const QPoint& viewportPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTable();
    void update();
    void applySelection();
    void tableSelectionChanged();
    void sortChanged(int section, Qt::SortOrder order);
    void clampSection(int section, int newSize);
    void purgeRequestChanged();
    void recolour();

    QPointer<LibraryViewModel> library_;
    std::shared_ptr<UserDefaults> defaults_;
    DeletedRowsModel* model_;
    QStackedWidget* stack_;
    QWidget* empty_;
    QTableView* table_;
    QLabel* status_;
    QLabel* emptyTitle_;
    QLabel* emptyDescription_;
    QLabel* emptySymbol_;
    QAction* restore_;
    QAction* deleteNow_;
    QAction* emptyAll_;
    QPointer<QMessageBox> alert_;
    bool syncing_ = false;
};

} // namespace kr::ui
