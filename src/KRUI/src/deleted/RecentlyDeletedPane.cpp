/*
 * Shows the library's deleted sessions as a sortable table, or a placeholder when there are none,
 * under a toolbar of actions. The library holds the selection and the pending purge request: user
 * input is passed to it, and its change signals bring the table, the status line, the buttons and
 * the confirmation up to date. A flag, syncing_, stops the table's selection and the library's
 * from echoing each other. Deleting takes two steps, a request that opens the alert and the
 * alert's answer, which confirms or withdraws it.
 */
#include "deleted/RecentlyDeletedPane.h"

#include "KRCore/Messages.h"
#include "KRCore/Settings.h"
#include "deleted/DeletedRowsModel.h"
#include "kit/Icons.h"
#include "kit/Palette.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <array>

namespace kr::ui {

namespace {

// Column widths in points: minimum, ideal, maximum (0: none). The name column
// takes the width the others leave.
struct ColumnWidths {
    int minimum;
    int ideal;
    int maximum;
};
// Indexed by table section, so the entries must stay in the order of DeletedSort::Column: name,
// date deleted, length, days left.
constexpr std::array<ColumnWidths, 4> widths{{
    {180, 360, 0},
    {140, 190, 0},
    {64, 76, 110},
    {70, 90, 130},
}};

QString number(long long n) {
    return QString::number(n);
}

// Two points below the base size but not under 8: 13 gives 11, and 9 gives 8. A font sized in
// pixels reports -1 and so also gets 8.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(std::max(8.0, base.pointSizeF() - 2));
    return font;
}

} // namespace

QString RecentlyDeletedPane::status(long long count, long long selected) {
    // With nothing selected only the total is shown; status(5, 2) instead begins "2 of 5
    // selected".
    if (selected < 1)
        return KestrelRoom::tr("%n sessions \u00B7 Kept for 30 days, then deleted permanently",
                               nullptr, count);
    return KestrelRoom::tr("%1 of %2 selected \u00B7 Kept for 30 days, then "
                           "deleted permanently")
        .arg(number(selected), number(count));
}

QString
RecentlyDeletedPane::purgeTitle(const std::optional<LibraryViewModel::PurgeRequest>& request) {
    // Tested before the number of ids, so a request for everything reads as "all sessions" even if
    // it covers just one.
    if (request && request->isEverything())
        return KestrelRoom::tr(
            "Are you sure you want to delete all sessions in Recently Deleted permanently?");
    if (request && request->ids().size() >= 2) {
        const long long n = request->ids().size();
        return KestrelRoom::tr("Are you sure you want to delete these %1 sessions "
                               "permanently?")
            .arg(number(n));
    }
    // Serves a request for a single session, and also an absent request or one without ids.
    return KestrelRoom::tr("Are you sure you want to delete this session permanently?");
}

QString RecentlyDeletedPane::purgeButtonTitle(
    const std::optional<LibraryViewModel::PurgeRequest>& request) {
    return request && request->isEverything() ? KestrelRoom::tr("Delete All")
                                              : KestrelRoom::tr("Delete");
}

QString RecentlyDeletedPane::purgeMessage() {
    return KestrelRoom::tr("You can't undo this action.");
}

QString RecentlyDeletedPane::daysLeftLabel(int days) {
    if (days == 0)
        return KestrelRoom::tr("Soon");
    return KestrelRoom::tr("%n days", nullptr, days);
}

RecentlyDeletedPane::RecentlyDeletedPane(LibraryViewModel& library,
                                         std::shared_ptr<UserDefaults> defaults, QWidget* parent)
    : QWidget(parent), library_(&library), defaults_(std::move(defaults)),
      model_(new DeletedRowsModel(library, this)), stack_(new QStackedWidget(this)),
      empty_(new QWidget), table_(new QTableView), status_(new QLabel), emptyTitle_(new QLabel),
      emptyDescription_(new QLabel), emptySymbol_(new QLabel) {
    setWindowTitle(KestrelRoom::tr("Recently Deleted"));
    // Must come before buildTable(), which reads the model's sort to set the header's arrow. A
    // stored text that can't be read gives the default, date deleted descending.
    model_->setSort(DeletedSort::fromRawValue(sortKey()));

    // The actions, at the trailing end of the bar: Restore, Delete Now, Delete All.
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* spacer = new QWidget;
    // The expanding spacer takes the free width of the bar and so pushes the actions added after
    // it to the trailing end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    const auto makeAction = [&](RecentlyDeletedAction which) {
        auto* a = bar->addAction(Icons::get(RecentlyDeletedActions::symbol(which)),
                                 RecentlyDeletedActions::buttonTitle(which));
        a->setToolTip(RecentlyDeletedActions::help(which));
        return a;
    };
    restore_ = makeAction(RecentlyDeletedAction::restore);
    deleteNow_ = makeAction(RecentlyDeletedAction::deleteNow);
    emptyAll_ = makeAction(RecentlyDeletedAction::empty);
    // library_ is a QPointer and turns null if the library is destroyed before the pane; the
    // handlers then do nothing.
    connect(restore_, &QAction::triggered, this, [this] {
        if (library_)
            library_->restoreDeletedSelection();
    });
    // Only asks for the purge. The alert opened by purgeRequestChanged() decides whether
    // confirmPurge() follows.
    connect(deleteNow_, &QAction::triggered, this, [this] {
        if (library_)
            library_->requestPurge(library_->deletedSelection());
    });
    connect(emptyAll_, &QAction::triggered, this, [this] {
        if (library_)
            library_->requestEmptyDeleted();
    });

    // The empty state.
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setText(KestrelRoom::tr("No Recently Deleted Sessions"));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    QFont titleFont = emptyTitle_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    emptyTitle_->setFont(titleFont);
    emptyDescription_->setText(
        KestrelRoom::tr("Deleted sessions stay here for 30 days, then are removed permanently."));
    emptyDescription_->setAlignment(Qt::AlignCenter);
    emptyDescription_->setWordWrap(true);
    emptyLayout->addWidget(emptySymbol_);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyDescription_);
    emptyLayout->addStretch(1);

    // The table with its status bar at the bottom.
    auto* tablePage = new QWidget;
    auto* tableLayout = new QVBoxLayout(tablePage);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    buildTable();
    tableLayout->addWidget(table_, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    tableLayout->addWidget(divider);
    auto* statusBar = new QWidget;
    statusBar->setAutoFillBackground(true);
    statusBar->setBackgroundRole(QPalette::Window);
    auto* statusLayout = new QVBoxLayout(statusBar);
    statusLayout->setContentsMargins(0, 6, 0, 6);
    status_->setAlignment(Qt::AlignCenter);
    status_->setFont(captionFont(font()));
    statusLayout->addWidget(status_);
    tableLayout->addWidget(statusBar);

    // The order matters: update() reaches the table page as widget(1), so the empty state has to
    // stay at index 0.
    stack_->addWidget(empty_);
    stack_->addWidget(tablePage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(stack_, 1);

    connect(&library, &LibraryViewModel::sessionsChanged, this, &RecentlyDeletedPane::update);
    // Covers selection changes made outside the table: the rows are marked again first, then the
    // counts and buttons follow.
    connect(&library, &LibraryViewModel::deletedSelectionChanged, this, [this] {
        applySelection();
        update();
    });
    connect(&library, &LibraryViewModel::purgeRequestChanged, this,
            &RecentlyDeletedPane::purgeRequestChanged);
    // A model reset drops the table's selection, so it is rebuilt from the ids the library holds.
    connect(model_, &QAbstractItemModel::modelReset, this, &RecentlyDeletedPane::applySelection);
    // The signals report only later changes, so the present state is taken over by hand here. A
    // purge request that was already pending gets its alert this way too.
    recolour();
    applySelection();
    update();
    purgeRequestChanged();
}

RecentlyDeletedPane::~RecentlyDeletedPane() {
    // The alert belongs to this pane's library request; closing it here must
    // not answer the request.
    if (alert_) {
        alert_->disconnect(this);
        delete alert_.data();
    }
}

// Without user defaults the pane starts from the fallback sort, and sortChanged() has nowhere to
// store a new one.
QString RecentlyDeletedPane::sortKey() const {
    return defaults_ ? settings::recentlyDeletedSort.value(*defaults_)
                     : QString::fromLatin1(settings::recentlyDeletedSort.fallback);
}

void RecentlyDeletedPane::buildTable() {
    table_->setModel(model_);
    table_->setAlternatingRowColors(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->setFrameShape(QFrame::NoFrame);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // This minimum holds for the whole header, so it is the smallest of the four, 64. The larger
    // minimums of the other resizable columns are enforced by clampSection().
    header->setMinimumSectionSize(widths[2].minimum);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int section = 1; section < DeletedSort::columnCount; ++section) {
        header->setSectionResizeMode(section, QHeaderView::Interactive);
        header->resizeSection(section, widths[static_cast<size_t>(section)].ideal);
    }
    const DeletedSort sort = model_->sort();
    header->setSortIndicator(sort.section(),
                             sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Connected after the indicator is set, so that showing the stored sort doesn't count as a
    // click and get written back.
    connect(header, &QHeaderView::sortIndicatorChanged, this, &RecentlyDeletedPane::sortChanged);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { clampSection(section, newSize); });

    // setModel() replaces the table's selection model, so this connection has to come after it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RecentlyDeletedPane::tableSelectionChanged);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QList<QAction*> actions = contextActions(pos);
        if (actions.isEmpty())
            return;
        QMenu menu(this);
        menu.addActions(actions);
        menu.exec(table_->viewport()->mapToGlobal(pos));
        // The actions have no parent and QMenu::addActions() takes no ownership, so they are freed
        // here once the menu has closed.
        qDeleteAll(actions);
    });
    // The platform's delete command, while the table has the focus.
    table_->installEventFilter(this);
    // The sum of the column minimums: 180 + 140 + 64 + 70 = 454.
    table_->setMinimumWidth(widths[0].minimum + widths[1].minimum + widths[2].minimum +
                            widths[3].minimum);
}

// Runs after each resize and corrects a width outside the column's limits: dragging Length to 200
// sets it back to 110, while Date Deleted has a maximum of 0 and may grow freely. The correction
// makes the header signal again, but the second pass finds the width already in range and stops.
// The name column is left out because it stretches.
void RecentlyDeletedPane::clampSection(int section, int newSize) {
    if (section <= 0 || section >= DeletedSort::columnCount)
        return;
    const ColumnWidths& w = widths[static_cast<size_t>(section)];
    int clamped = std::max(newSize, w.minimum);
    if (w.maximum > 0)
        clamped = std::min(clamped, w.maximum);
    if (clamped != newSize)
        table_->horizontalHeader()->resizeSection(section, clamped);
}

// A section that matches no column leaves both the stored sort and the model as they were.
// Otherwise the sort is stored first, for example as "dateDeleted.ascending" for section 1, and
// then applied to the rows.
void RecentlyDeletedPane::sortChanged(int section, Qt::SortOrder order) {
    const auto sort = DeletedSort::fromSection(section, order == Qt::AscendingOrder);
    if (!sort)
        return;
    if (defaults_)
        settings::recentlyDeletedSort.store(*defaults_, sort->rawValue());
    model_->setSort(*sort);
}

bool RecentlyDeletedPane::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

QAction* RecentlyDeletedPane::action(RecentlyDeletedAction which) const {
    switch (which) {
    case RecentlyDeletedAction::restore:
        return restore_;
    case RecentlyDeletedAction::deleteNow:
        return deleteNow_;
    case RecentlyDeletedAction::empty:
        return emptyAll_;
    }
    return nullptr;
}

// Hides QWidget::update(), so an unqualified call in this class refreshes the pane's state and
// doesn't schedule a repaint.
void RecentlyDeletedPane::update() {
    if (!library_)
        return;
    const long long count = static_cast<long long>(model_->rows().size());
    long long selected = 0;
    // Ids without a row in the model are left out of the number shown: three selected ids, one of
    // them without a row, count as 2. The Restore and Delete Now buttons go by the library's whole
    // set.
    for (const QUuid& id : library_->deletedSelection())
        if (model_->rowOf(id) >= 0)
            ++selected;
    stack_->setCurrentWidget(count == 0 ? empty_ : stack_->widget(1));
    status_->setText(status(count, selected));
    restore_->setEnabled(!library_->deletedSelection().isEmpty());
    deleteNow_->setEnabled(!library_->deletedSelection().isEmpty());
    emptyAll_->setEnabled(count > 0);
}

void RecentlyDeletedPane::applySelection() {
    if (!library_ || syncing_)
        return;
    // Selecting rows below fires tableSelectionChanged(). The flag makes it return at once;
    // otherwise it would write the table's rows back to the library and lose selected ids that
    // have no row.
    syncing_ = true;
    QItemSelection selection;
    for (const QUuid& id : library_->deletedSelection()) {
        const int row = model_->rowOf(id);
        // The range spans every column because selectedRows() reports a row only when all of it is
        // selected.
        if (row >= 0)
            selection.select(model_->index(row, 0),
                             model_->index(row, DeletedSort::columnCount - 1));
    }
    // ClearAndSelect replaces the old selection, so an empty set clears the table.
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void RecentlyDeletedPane::tableSelectionChanged() {
    if (!library_ || syncing_)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        ids.insert(index.data(DeletedRowsModel::IdRole).toUuid());
    // The library may signal this change while the call is running. The flag keeps
    // applySelection() from then rebuilding the selection the user is still making.
    syncing_ = true;
    library_->setDeletedSelection(std::move(ids));
    syncing_ = false;
    update();
}

// The returned actions have no parent, so the caller must delete them.
QList<QAction*> RecentlyDeletedPane::contextActions(const QPoint& viewportPosition) {
    const QModelIndex index = table_->indexAt(viewportPosition);
    if (!index.isValid() || !library_)
        return {};
    const QUuid clicked = index.data(DeletedRowsModel::IdRole).toUuid();
    // With A and B selected, a click on A acts on both, and a click on C on C alone. The handlers
    // capture this set by value, so a later change of selection doesn't alter what the menu acts
    // on.
    const QSet<QUuid> ids = library_->deletedSelection().contains(clicked)
                                ? library_->deletedSelection()
                                : QSet<QUuid>{clicked};
    auto* restore =
        new QAction(Icons::get(RecentlyDeletedActions::symbol(RecentlyDeletedAction::restore)),
                    RecentlyDeletedActions::menuTitle(RecentlyDeletedAction::restore));
    connect(restore, &QAction::triggered, this, [this, ids] {
        if (library_)
            library_->restore(ids);
    });
    auto* remove =
        new QAction(Icons::get(RecentlyDeletedActions::symbol(RecentlyDeletedAction::deleteNow)),
                    RecentlyDeletedActions::menuTitle(RecentlyDeletedAction::deleteNow));
    connect(remove, &QAction::triggered, this, [this, ids] {
        if (library_)
            library_->requestPurge(ids);
    });
    return {restore, remove};
}

// Brings the alert in line with the library's request: closes it when the request is gone, creates
// it when there is none yet, and otherwise updates the one that is open.
void RecentlyDeletedPane::purgeRequestChanged() {
    if (!library_)
        return;
    const auto& request = library_->purgeRequest();
    if (!request) {
        if (alert_) {
            QMessageBox* box = alert_;
            // Forgotten and disconnected before close(), which emits finished(); the handler would
            // otherwise take this for the user's answer.
            alert_ = nullptr;
            box->disconnect(this);
            box->close();
            box->deleteLater();
        }
        return;
    }
    if (!alert_) {
        auto* box = new QMessageBox(this);
        box->setIcon(QMessageBox::Warning);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        auto* confirm = box->addButton(purgeButtonTitle(request), QMessageBox::DestructiveRole);
        auto* cancel = box->addButton(QMessageBox::Cancel);
        cancel->setText(KestrelRoom::tr("Cancel"));
        // Cancel is both the default and the escape button, so pressing Escape or closing the box
        // never purges.
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        connect(box, &QMessageBox::finished, this, [this, box, confirm] {
            if (alert_ != box)
                return;
            // Cleared before the library is called, because its answer can signal a request change
            // and re-enter purgeRequestChanged(), which must not find the finished box.
            alert_ = nullptr;
            if (!library_)
                return;
            // Any way out other than the destructive button withdraws the request.
            if (box->clickedButton() == confirm)
                library_->confirmPurge();
            else
                library_->setPurgeRequest(std::nullopt);
        });
        alert_ = box;
    }
    // Set outside the creation branch, so a request that changes while the alert is open gets
    // matching texts.
    alert_->setText(purgeTitle(request));
    alert_->setInformativeText(purgeMessage());
    for (QAbstractButton* button : alert_->buttons())
        if (alert_->buttonRole(button) == QMessageBox::DestructiveRole)
            button->setText(purgeButtonTitle(request));
    // open() returns at once; the answer arrives later through finished().
    alert_->open();
}

bool RecentlyDeletedPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        if (library_)
            library_->requestPurge(library_->deletedSelection());
        // The key press is consumed here, so the table doesn't handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RecentlyDeletedPane::showEvent(QShowEvent* event) {
    // Days left are counted from the time the rows are shown.
    model_->refresh();
    update();
    QWidget::showEvent(event);
}

void RecentlyDeletedPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Days left count down while the window stays open; coming back to it
    // shows them for the present.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        model_->refresh();
        update();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        recolour();
}

// The pixmap is painted in one fixed colour and the status font is derived from the pane's, so
// neither follows a palette or font change unless it is made again here.
void RecentlyDeletedPane::recolour() {
    Palette::useSecondaryText(status_, palette());
    Palette::useSecondaryText(emptyDescription_, palette());
    emptySymbol_->setPixmap(Icons::pixmap(QStringLiteral("trash"), QSize(48, 48),
                                          Palette::secondaryLabel(palette()), devicePixelRatioF()));
    status_->setFont(captionFont(font()));
}

} // namespace kr::ui
