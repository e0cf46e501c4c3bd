/*
 * Ties a list view over the active sessions to the library's selection and runs the title field
 * that floats over a row. Library signals lead to update() and applySelection(), and the user's
 * picks go back through listSelectionChanged(); syncing_ keeps either direction from echoing into
 * the other, and rowChange_ mutes the moves the view makes during a removal. Rename state is
 * shared by renamingID_, titleDraft_ and editor_. commitRename() and cancelRename() clear
 * renamingID_ before closeEditor(), because closing the field can commit again. placeEditor() has
 * to follow whatever moves the rows.
 */
#include "librarypane/LibraryPane.h"

#include "KRCore/Messages.h"
#include "kit/Icons.h"
#include "library/ActiveSessionsModel.h"
#include "library/DurationLabel.h"
#include "library/LibraryViewModel.h"
#include "librarypane/SessionRowDelegate.h"
#include "librarypane/SessionTitle.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kr::ui {

QString LibraryPane::durationLabel(double seconds) {
    return kr::ui::durationLabel(seconds);
}

// m_ is declared first, so it is ready when library_, model_ and detail_ read it; detail_ is
// handed the same models. The row model dereferences m_.library, so a library is required here.
// The null checks on library_ further down cover one that is destroyed while the pane lives.
LibraryPane::LibraryPane(Models models, QWidget* parent)
    : QWidget(parent), m_(std::move(models)), library_(m_.library),
      model_(new ActiveSessionsModel(*m_.library, this)), delegate_(new SessionRowDelegate(this)),
      warning_(new QLabel), stack_(new QStackedWidget), empty_(new QWidget),
      split_(new QSplitter(Qt::Horizontal)), list_(new QListView), detail_(new LibraryDetail(m_)) {
    setWindowTitle(KestrelRoom::tr("Library"));

    // The warning line: the store could not be opened, or a write failed.
    warning_->setWordWrap(true);
    warning_->setContentsMargins(10, 6, 10, 6);
    // Without this the label would not paint the Window colour set below. Alpha 60 of 255 is about
    // 24 percent, a tint over what lies behind.
    warning_->setAutoFillBackground(true);
    {
        QPalette palette = warning_->palette();
        palette.setColor(QPalette::Window, QColor(255, 204, 0, 60));
        warning_->setPalette(palette);
    }
    warning_->setObjectName(QStringLiteral("libraryWarning"));

    // The empty state.
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto* symbol = new QLabel;
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(Icons::get(QStringLiteral("tray")).pixmap(QSize(44, 44)));
    auto* title = new QLabel(KestrelRoom::tr("No Sessions"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    auto* description = new QLabel(KestrelRoom::tr("Recordings appear here once you save them."));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(symbol);
    emptyLayout->addWidget(title);
    emptyLayout->addWidget(description);
    emptyLayout->addStretch(1);

    buildList();
    split_->addWidget(list_);
    split_->addWidget(detail_);
    split_->setChildrenCollapsible(false);
    // Stretch 0 against 1 gives the width gained by a larger window to the detail, while the list
    // keeps its own.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    detail_->setMinimumWidth(detailMinimumWidth);
    split_->setSizes({listIdealWidth, 640});

    stack_->addWidget(empty_);
    stack_->addWidget(split_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(warning_);
    layout->addWidget(stack_, 1);

    LibraryViewModel* library = m_.library;
    connect(library, &LibraryViewModel::sessionsChanged, this, &LibraryPane::update);
    connect(library, &LibraryViewModel::lastErrorChanged, this, &LibraryPane::update);
    connect(library, &LibraryViewModel::selectedIDsChanged, this, &LibraryPane::applySelection);
    connect(library, &LibraryViewModel::selectionChanged, this, &LibraryPane::applySelection);
    // The signals report later changes only, so what the library already holds is brought in here.
    applySelection();
    update();
}

LibraryPane::~LibraryPane() {
    // The field's last commit must not reach a pane on its way out.
    renamingID_.reset();
    // Deleted while the pane's members still exist; left to the QWidget destructor, the field
    // would outlive them and its callbacks would reach into a half-destroyed pane.
    if (editor_)
        delete editor_.data();
}

void LibraryPane::buildList() {
    // The view moves its selection off rows that go by itself; that is no
    // choice of the user's and goes nowhere. Connected before the view's own
    // handlers, which announce that move.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // The renamed row has to be looked up now, while it still has its old number.
                // rowChange_ then stays set until rowsRemoved.
                rowsAboutToGo(first, last);
                rowChange_ = true;
            });
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setMinimumWidth(listMinimumWidth);
    list_->setMaximumWidth(listMaximumWidth);
    list_->setFrameShape(QFrame::NoFrame);
    // Key presses arrive at the list and resizes of the row area at its viewport; eventFilter()
    // handles both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);

    // setModel() gives the view a new selection model, so this connection is only good when made
    // after it.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryPane::listSelectionChanged);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QList<QAction*> actions = contextActions(idsAt(pos));
        if (actions.isEmpty())
            return;
        QMenu menu(this);
        menu.addActions(actions);
        menu.exec(list_->viewport()->mapToGlobal(pos));
        // A menu does not own the actions added to it. exec() blocks until the menu closes, so
        // they are deleted only after the choice.
        qDeleteAll(actions);
    });
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Going through idsAt() means that a double-click on one of several selected rows yields
        // the whole set, for which soleSession() gives nothing and no rename starts.
        if (const auto summary = soleSession(idsAt(list_->visualRect(index).center())))
            beginRename(*summary);
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &LibraryPane::placeEditor);
    // Connected after the view's own handlers, so this runs once they are done and puts the
    // library's selection back over whatever they chose.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        rowChange_ = false;
        applySelection();
    });
    // Put off to the next turn so that the view has taken in the change before placeEditor() asks
    // it for the row's rectangle.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, signal, this,
                [this] { QTimer::singleShot(0, this, &LibraryPane::placeEditor); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // The renamed row may have gone with the reset.
        if (renamingID_ && model_->rowOf(*renamingID_) < 0)
            closeEditor();
        applySelection();
        placeEditor();
    });
}

bool LibraryPane::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

void LibraryPane::update() {
    if (!library_)
        return;
    stack_->setCurrentWidget(model_->rowCount() == 0 ? empty_ : static_cast<QWidget*>(split_));
    const QString warning = library_->lastErrorMessage();
    warning_->setText(warning);
    // Needs both a failure and a text for it, so a failure without a message leaves no empty
    // coloured bar.
    warning_->setVisible(!library_->ok() && !warning.isEmpty());
}

void LibraryPane::applySelection() {
    if (!library_ || syncing_)
        return;
    syncing_ = true;
    QItemSelection selection;
    for (const QUuid& id : library_->selectedIDs()) {
        const int row = model_->rowOf(id);
        // An identifier without a row is skipped: with A and B selected and only B listed, just
        // B's row is marked.
        if (row >= 0)
            selection.select(model_->index(row), model_->index(row));
    }
    QItemSelectionModel* selectionModel = list_->selectionModel();
    // Replaces the whole selection in one step; an empty one clears the list.
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (const auto& shown = library_->selection()) {
        const int row = model_->rowOf(*shown);
        if (row >= 0) {
            // NoUpdate moves the current row, where keyboard steps start, without touching the
            // possibly multiple selection made above.
            selectionModel->setCurrentIndex(model_->index(row), QItemSelectionModel::NoUpdate);
            list_->scrollTo(model_->index(row));
        }
    }
    syncing_ = false;
}

void LibraryPane::listSelectionChanged() {
    if (!library_ || syncing_ || rowChange_)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        ids.insert(index.data(SessionRowsModel::IdRole).toUuid());
    // Signals the library sends during this call return early from applySelection(), which would
    // otherwise rewrite the selection while the view is still changing it.
    syncing_ = true;
    library_->setSelectedIDs(std::move(ids));
    syncing_ = false;
}

std::optional<SessionSummary> LibraryPane::soleSession(const QSet<QUuid>& ids) const {
    if (ids.size() != 1 || !library_)
        return std::nullopt;
    const int row = model_->rowOf(*ids.begin());
    if (row < 0)
        return std::nullopt;
    return model_->row(row);
}

QSet<QUuid> LibraryPane::idsAt(const QPoint& viewportPosition) const {
    const QModelIndex index = list_->indexAt(viewportPosition);
    if (!index.isValid() || !library_)
        return {};
    const QUuid clicked = index.data(SessionRowsModel::IdRole).toUuid();
    // With A and B selected, a point on B gives both and a point on C gives C alone. The library's
    // selection itself is not changed.
    if (library_->selectedIDs().contains(clicked))
        return library_->selectedIDs();
    return {clicked};
}

QList<QAction*> LibraryPane::contextActions(const QSet<QUuid>& ids) {
    QList<QAction*> actions;
    if (const auto summary = soleSession(ids)) {
        auto* rename = new QAction(Icons::get(QStringLiteral("pencil")), KestrelRoom::tr("Rename"));
        rename->setObjectName(QStringLiteral("Rename"));
        // Copied into the handler, because the action fires long after this function's locals are
        // gone.
        const SessionSummary row = *summary;
        connect(rename, &QAction::triggered, this, [this, row] { beginRename(row); });
        actions << rename;
    }
    if (!ids.isEmpty()) {
        auto* remove = new QAction(Icons::get(QStringLiteral("trash")), KestrelRoom::tr("Delete"));
        remove->setObjectName(QStringLiteral("Delete"));
        // The set is captured by value, so the deletion applies to the rows the menu was opened
        // for, whatever is selected by then.
        connect(remove, &QAction::triggered, this, [this, ids] {
            if (library_)
                library_->deleteSessions(ids);
        });
        actions << remove;
    }
    return actions;
}

void LibraryPane::beginRename(const SessionSummary& summary) {
    if (!library_)
        return;
    // Has to happen before titleDraft_ is overwritten below: going from A to B, A's draft is saved
    // under A's identifier, not B's title.
    if (renamingID_ && *renamingID_ != summary.id)
        commitRename();
    library_->setSelection(summary.id);
    library_->setSelectedIDs({summary.id});
    titleDraft_ = summary.title;
    // The same row again with its field still open: the draft starts over from the given title and
    // no second field is made.
    if (renamingID_ == summary.id && editor_) {
        editor_->field()->setText(titleDraft_);
        editor_->field()->setFocus(Qt::OtherFocusReason);
        return;
    }
    renamingID_ = summary.id;
    delegate_->setRenamingID(renamingID_);
    list_->viewport()->update();

    SessionTitle::Actions actions;
    actions.commit = [this] { commitRename(); };
    actions.cancel = [this] { cancelRename(); };
    // A child of the viewport, so that its geometry shares the coordinates of visualRect() and it
    // is clipped to the list.
    auto* editor = new SessionTitle(titleDraft_, std::move(actions), list_->viewport());
    editor_ = editor;
    connect(editor, &SessionTitle::draftEdited, this,
            [this](const QString& draft) { titleDraft_ = draft; });
    connect(editor, &SessionTitle::focusedChanged, this, &LibraryPane::setTitleFocused);
    placeEditor();
    editor->show();
    editor->field()->selectAll();
}

void LibraryPane::commitRename() {
    if (!renamingID_)
        return;
    // The identifier is copied and rename mode ended before the field closes. Closing can call
    // back into this method, and that nested call must stop at the check above so that the title
    // is saved once.
    const QUuid id = *renamingID_;
    renamingID_.reset();
    delegate_->setRenamingID(std::nullopt);
    closeEditor();
    if (library_)
        library_->rename(id, titleDraft_);
    list_->viewport()->update();
}

void LibraryPane::cancelRename() {
    if (!renamingID_)
        return;
    // Reset first for the same reason as in commitRename(): the commit set off by closing finds no
    // rename and drops the draft.
    renamingID_.reset();
    delegate_->setRenamingID(std::nullopt);
    closeEditor();
    list_->viewport()->update();
}

// Losing the focus counts as saving. A report that repeats the known state is ignored.
void LibraryPane::setTitleFocused(bool focused) {
    if (titleFocused_ == focused)
        return;
    titleFocused_ = focused;
    if (!focused)
        commitRename();
}

void LibraryPane::closeEditor() {
    SessionTitle* editor = editor_;
    if (!editor)
        return;
    // Cleared before the field is hidden, so a nested closeEditor() finds nothing and returns.
    editor_ = nullptr;
    titleFocused_ = false;
    // Going away commits once more (harmless once rename mode ended); the
    // list takes the focus back while the field had it.
    const bool hadFocus = editor->field()->hasFocus();
    // Cuts the draft and focus signals only; the commit and cancel callbacks are no connections
    // and can still run.
    editor->disconnect(this);
    editor->hide();
    // Deferred, because this may be running inside the field's own focusedChanged signal, by way
    // of setTitleFocused() and commitRename().
    editor->deleteLater();
    if (hadFocus)
        list_->setFocus(Qt::OtherFocusReason);
}

// Moves the open field over its row's title, enlarged by the insets on each side. If the row is
// gone the field stays where it was.
void LibraryPane::placeEditor() {
    if (!editor_ || !renamingID_)
        return;
    const int row = model_->rowOf(*renamingID_);
    if (row < 0)
        return;
    const QRect rowRect = list_->visualRect(model_->index(row));
    const QRect title = delegate_->titleRect(rowRect, list_->font());
    editor_->setGeometry(title.adjusted(-SessionTitle::horizontalInset,
                                        -SessionTitle::verticalInset, SessionTitle::horizontalInset,
                                        SessionTitle::verticalInset));
}

void LibraryPane::rowsAboutToGo(int first, int last) {
    if (!renamingID_)
        return;
    // The bounds are inclusive: when rows 2 to 4 leave, row 4 closes the field and row 5 does not.
    // A missing row is negative and fails the first test.
    const int row = model_->rowOf(*renamingID_);
    // The field's final commit saves the draft of a row that leaves, once the
    // list is done with the change.
    if (row >= first && row <= last)
        QTimer::singleShot(0, this, &LibraryPane::closeEditor);
}

bool LibraryPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !renamingID_ && library_ &&
            library_->selectedIDs().size() < 2) {
            if (const auto& session = library_->selected()) {
                beginRename(session->summary());
                // Consumed here, so the list does not also act on the key.
                return true;
            }
        }
    }
    // A new width changes the row rectangles without any scroll or row signal.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        placeEditor();
    return QWidget::eventFilter(watched, event);
}

} // namespace kr::ui
