#pragma once

#include "KRPersistence/Session.h"
#include "librarypane/LibraryDetail.h"
#include "librarypane/SessionTitle.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>

class QAction;
class QLabel;
class QListView;
class QSplitter;
class QStackedWidget;

namespace kr::ui {

class ActiveSessionsModel;
class SessionRowDelegate;
class SessionTitle;

// The Library page: the saved sessions on the left and the selected one's
// detail on the right, or "No Sessions" while nothing is saved. A one-line
// warning heads the page while the library's store could not be opened or a
// write failed.
//
// The list shows the library's active sessions live and shares its selection
// with the library both ways. A session is renamed in place: "Rename" in the
// context menu, a double-click, or Return with one session shown put its row
// into rename mode; Return or a click elsewhere saves, Escape leaves the title
// as it was. The pane reads and changes the library only through the library
// model and keeps no copy of its sessions.
class LibraryPane : public QWidget {
    Q_OBJECT

public:
    using Models = LibraryDetail::Models;

    static constexpr int listMinimumWidth = 220;
    static constexpr int listIdealWidth = 260;
    static constexpr int listMaximumWidth = 320;
    static constexpr int detailMinimumWidth = 360;

    explicit LibraryPane(Models models, QWidget* parent = nullptr);
    ~LibraryPane() override;

    // The length text of a row (also Recently Deleted's).
    static QString durationLabel(double seconds);

    // The one active session a set names: none for an empty set, a set of two
    // or more, or an identifier no active session has.
    std::optional<SessionSummary> soleSession(const QSet<QUuid>& ids) const;
    // Puts a session's row into rename mode (saving another row's draft first).
    void beginRename(const SessionSummary& summary);
    // Ends rename mode and saves the draft; nothing when not renaming.
    void commitRename();
    // Ends rename mode without saving.
    void cancelRename();

    const std::optional<QUuid>& renamingID() const { return renamingID_; }
    const QString& titleDraft() const { return titleDraft_; }
    bool titleFocused() const { return titleFocused_; }

    // The identifiers a context menu or a double-click at a point of the
    // list's viewport applies to: the selection when the row there is
    // selected, else that row; none outside the rows.
    QSet<QUuid> idsAt(const QPoint& viewportPosition) const;
    // The context menu's items for a set (made anew each time; the caller
    // deletes them).
    QList<QAction*> contextActions(const QSet<QUuid>& ids);

    // The pieces, for the window and for tests.
    QListView* list() const { return list_; }
    ActiveSessionsModel* rowsModel() const { return model_; }
    SessionRowDelegate* delegate() const { return delegate_; }
    SessionTitle* titleEditor() const { return editor_; }
    QWidget* emptyState() const { return empty_; }
    bool showsEmptyState() const;
    QLabel* warningLine() const { return warning_; }
    LibraryDetail* detail() const { return detail_; }
    QSplitter* splitter() const { return split_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList();
    void update();
    void applySelection();
    void listSelectionChanged();
    void placeEditor();
    void closeEditor();
    void rowsAboutToGo(int first, int last);
    void setTitleFocused(bool focused);

    Models m_;
    QPointer<LibraryViewModel> library_;
    ActiveSessionsModel* model_;
    SessionRowDelegate* delegate_;
    QLabel* warning_;
    QStackedWidget* stack_;
    QWidget* empty_;
    QSplitter* split_;
    QListView* list_;
    LibraryDetail* detail_;
    QPointer<SessionTitle> editor_;
    std::optional<QUuid> renamingID_;
    QString titleDraft_;
    bool titleFocused_ = false;
    bool syncing_ = false;
    bool rowChange_ = false;
};

} // namespace kr::ui
