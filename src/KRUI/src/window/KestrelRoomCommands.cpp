/*
 * Builds the main menu bar and keeps its items in step with the library, navigation and update
 * models. Items are made by make(), which files them under their English titles, and refresh()
 * finds them again by those titles. Model signals, the player setting and an opening menu all lead
 * to refresh(), which gathers the state into an EditMenuInputs and applies what
 * EditMenuRule::decide() returns. install() has to run before the session lists are registered,
 * because the actions those lists receive are created with the Edit menu.
 */
#include "window/KestrelRoomCommands.h"

#include "KRBuildInfo.h"
#include "KRCore/Messages.h"
#include "library/LibraryViewModel.h"
#include "player/LibraryPlayer.h"
#include "shell/NavigationModel.h"
#include "updates/UpdateViewModel.h"
#include "window/EditMenuRule.h"

#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace kr::ui {

namespace {

// The guarded pointer is taken by value, so the coroutine keeps its own copy instead of a
// reference into the caller. A QCoro task starts at once and runs on when its caller drops the
// returned object, so the menu handler need not await it.
QCoro::Task<void> runCheck(QPointer<UpdateViewModel> updates) {
    if (updates)
        co_await updates->check();
}

} // namespace

// Finds the slot by name at run time, so any widget class with a matching slot works without a
// cast. "copy" becomes "copy()", which matches only a slot callable without arguments. True means
// that the slot ran, not that it found anything to copy or select.
bool sendToFocus(const char* command) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    const QByteArray signature = QByteArray(command) + "()";
    const QMetaObject* meta = focus->metaObject();
    const int index = meta->indexOfMethod(signature.constData());
    if (index < 0)
        return false;
    const QMetaMethod method = meta->method(index);
    // indexOfMethod() also finds signals and invokable methods. Without this test a signal of the
    // same name would be emitted and reported as a handled command.
    if (method.methodType() != QMetaMethod::Slot)
        return false;
    return method.invoke(focus, Qt::DirectConnection);
}

// The support page is settled once, here. It is read from the member hooks_, since the parameter
// has already been moved from, and this relies on hooks_ being declared before supportPage_. A
// hook that returns none is respected; the built-in address is used only when there is no hook.
KestrelRoomCommands::KestrelRoomCommands(LibraryViewModel& library, NavigationModel& nav,
                                         UpdateViewModel& updates,
                                         std::shared_ptr<UserDefaults> defaults, Hooks hooks,
                                         QObject* parent)
    : QObject(parent), library_(library), nav_(nav), updates_(updates),
      defaults_(std::move(defaults)), hooks_(std::move(hooks)),
      supportPage_(hooks_.supportPage ? hooks_.supportPage() : supportAddress()) {
    // These signals may arrive before install() has built a menu; refresh() then returns without
    // doing anything.
    connect(&nav_, &NavigationModel::selectionChanged, this, &KestrelRoomCommands::refresh);
    // Hide Player or Show Player, whichever control changed the setting.
    if (defaults_)
        playerShown_ = settings::showsPlayer.observe(*defaults_, [self = QPointer(this)] {
            if (self)
                self->refresh();
        });
    connect(&library_, &LibraryViewModel::sessionsChanged, this, &KestrelRoomCommands::refresh);
    connect(&library_, &LibraryViewModel::selectionChanged, this, &KestrelRoomCommands::refresh);
    connect(&library_, &LibraryViewModel::selectedIDsChanged, this, &KestrelRoomCommands::refresh);
    connect(&library_, &LibraryViewModel::deletedSelectionChanged, this,
            &KestrelRoomCommands::refresh);
    connect(&updates_, &UpdateViewModel::statusChanged, this, &KestrelRoomCommands::refresh);
}

KestrelRoomCommands::~KestrelRoomCommands() = default;

// The first call fixes the text for good, so a translator installed after it does not change the
// title.
const QString& KestrelRoomCommands::liveMenuTitle() {
    static const QString title = KestrelRoom::tr("Live");
    return title;
}

std::optional<QUrl> KestrelRoomCommands::supportAddress() {
    return supportAddress(QString::fromUtf8(kr::build::websiteHost));
}

std::optional<QUrl> KestrelRoomCommands::supportAddress(const QString& websiteHost) {
    const QString host = websiteHost.trimmed();
    if (host.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // StrictMode takes the host as it stands, without repairing it. A host with a path pasted on
    // contains a slash and is refused, which leaves the host empty, and the check below then
    // returns none.
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/support"));
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The English title serves as translation key, object name and lookup key at once. It must be
// unique across the menus built here: a second action with the same title would replace the first
// in actions_, and refresh() would no longer reach the first. The menu owns the action; actions_
// only points to it.
QAction* KestrelRoomCommands::make(QMenu* menu, const QString& englishTitle) {
    auto* a = new QAction(message(englishTitle), menu);
    a->setObjectName(englishTitle);
    menu->addAction(a);
    actions_.insert(englishTitle, a);
    return a;
}

// Gives null for an unknown title. The comparison is exact, so "Restore" is found but "restore" is
// not, and the "…" must be the single ellipsis character used when the item was made.
QAction* KestrelRoomCommands::action(const QString& englishTitle) const {
    return actions_.value(englishTitle);
}

void KestrelRoomCommands::install(QMenuBar* bar) {
    buildApplicationMenu(bar);
    live_ = bar->addMenu(liveMenuTitle());
    live_->setObjectName(QStringLiteral("Live"));
    buildEditMenu(bar);
    buildViewMenu(bar);
    buildWindowMenu(bar);
    buildHelpMenu(bar);
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu())
            connect(menu, &QMenu::aboutToShow, this, &KestrelRoomCommands::refresh);
    // Has to come after the last menu is built: refresh() uses actions from several menus without
    // testing them for null, and its early return no longer applies once the first item exists.
    refresh();
}

void KestrelRoomCommands::buildApplicationMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(KestrelRoom::tr("Kestrel Room"));
    menu->setObjectName(QStringLiteral("Kestrel Room"));
    menus_.append({menu, QStringLiteral("Kestrel Room")});

    QAction* settings = make(menu, QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] {
        // The settings page last chosen stays.
        nav_.setSelection(SidebarItem::settings);
        if (hooks_.showMainWindow)
            hooks_.showMainWindow();
    });

    QAction* check =
        make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Check for Updates…")));
    connect(check, &QAction::triggered, this, [this] {
        // A trigger during a running check is dropped before anything else happens, so neither the
        // page nor the window changes.
        if (updates_.isChecking())
            return;
        nav_.showSettings(SettingsTab::about);
        if (hooks_.showMainWindow)
            hooks_.showMainWindow();
        runCheck(QPointer<UpdateViewModel>(&updates_));
    });

    menu->addSeparator();
    QAction* quit = make(menu, QStringLiteral("Quit Kestrel Room"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] {
        if (hooks_.quit)
            hooks_.quit();
    });
}

void KestrelRoomCommands::buildEditMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(KestrelRoom::tr("Edit"));
    menu->setObjectName(QStringLiteral("Edit"));
    menus_.append({menu, QStringLiteral("Edit")});

    QAction* undo = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Undo Delete")));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, this, [this] {
        library_.undoDelete();
        // The undo state has no signal of its own among those connected in the constructor, so the
        // items are brought up to date right here.
        refresh();
    });
    menu->addSeparator();

    QAction* cut = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Cut")));
    cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // The answer is ignored: when the focused widget has no such slot, Cut does nothing, and there
    // is no fallback as there is for Copy.
    connect(cut, &QAction::triggered, this, [] { sendToFocus("cut"); });
    QAction* copy = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Copy")));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QAction::triggered, this, &KestrelRoomCommands::copy);
    QAction* paste = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Paste")));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(paste, &QAction::triggered, this, [] { sendToFocus("paste"); });

    // Delete and Delete Now… share these keys. That works because refresh() shows only one of the
    // two at a time and Qt ignores the shortcut of a hidden action. With both active the key would
    // be ambiguous and trigger neither.
    const QList<QKeySequence> deleteKeys{QKeySequence(Qt::Key_Delete),
                                         QKeySequence(Qt::Key_Backspace)};
    QAction* del = make(menu, QStringLiteral("Delete"));
    del->setShortcuts(deleteKeys);
    connect(del, &QAction::triggered, this, [this] {
        library_.deleteSelected();
        refresh();
    });
    QAction* deleteNow =
        make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Delete Now…")));
    deleteNow->setShortcuts(deleteKeys);
    connect(deleteNow, &QAction::triggered, this,
            [this] { library_.requestPurge(library_.deletedSelection()); });
    QAction* restore = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Restore")));
    restore->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    connect(restore, &QAction::triggered, this, [this] { library_.restoreDeletedSelection(); });
    QAction* empty =
        make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Empty Recently Deleted…")));
    empty->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace));
    connect(empty, &QAction::triggered, this, [this] { library_.requestEmptyDeleted(); });

    QAction* selectAll = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Select All")));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(selectAll, &QAction::triggered, this, &KestrelRoomCommands::selectAll);

    // These keys mean "the selected sessions" only where sessions are
    // selected: the shortcut fires only for a registered session list with
    // the focus (a title being renamed inside the list is a text field, not
    // the list).
    sessionKeyActions_ = {undo, del, deleteNow, restore, empty};
    // Qt's default context covers the whole window, where Backspace or Ctrl+Z would be taken from
    // whatever else is being edited.
    for (QAction* a : sessionKeyActions_)
        a->setShortcutContext(Qt::WidgetShortcut);
}

void KestrelRoomCommands::buildViewMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(KestrelRoom::tr("View"));
    menu->setObjectName(QStringLiteral("View"));
    menus_.append({menu, QStringLiteral("View")});
    // "Hide Player" stays this item's lookup key even while its visible text reads "Show Player".
    QAction* player = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Hide Player")));
    player->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    connect(player, &QAction::triggered, this, [this] {
        setShowsPlayer(!showsPlayer());
        refresh();
    });
}

void KestrelRoomCommands::buildWindowMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(KestrelRoom::tr("Window"));
    menu->setObjectName(QStringLiteral("Window"));
    menus_.append({menu, QStringLiteral("Window")});
    QAction* close = make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Close Window")));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &KestrelRoomCommands::closeWindow);
}

void KestrelRoomCommands::buildHelpMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(KestrelRoom::tr("Help"));
    menu->setObjectName(QStringLiteral("Help"));
    menus_.append({menu, QStringLiteral("Help")});
    QAction* support =
        make(menu, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Kestrel Room Support")));
    connect(support, &QAction::triggered, this, [this] {
        if (supportPage_ && hooks_.openURL)
            hooks_.openURL(*supportPage_);
    });
    // A build without a website has no support page to offer: the item and
    // its separator are left out rather than shown dead.
    support->setVisible(supportPage_.has_value());
    menu->addSeparator()->setVisible(supportPage_.has_value());
    const std::pair<const char*, LegalDocument::Value> documents[] = {
        {"Terms of Use", LegalDocument::terms},
        {"Privacy Policy", LegalDocument::privacy},
        {"Third-Party Notices", LegalDocument::thirdParty},
    };
    for (const auto& [title, document] : documents) {
        QAction* a = make(menu, QString::fromUtf8(title));
        // Each handler captures its own copy, because the array and the loop's references into it
        // are gone once this function returns.
        const LegalDocument doc(document);
        connect(a, &QAction::triggered, this, [this, doc] {
            if (hooks_.openLegal)
                hooks_.openLegal(doc);
        });
    }
}

// Called before install(), this finds no actions and the list gets no keys. Adding an action to a
// widget does not transfer ownership, so several lists can share the same actions.
void KestrelRoomCommands::registerSessionList(QWidget* list) {
    for (QAction* a : sessionKeyActions_)
        list->addAction(a);
}

void KestrelRoomCommands::registerLibraryList(QWidget* list) {
    registerSessionList(list);
    // Lists destroyed since the last call have turned into null pointers; they are dropped here so
    // that the collection does not keep growing.
    libraryLists_.removeAll(nullptr);
    libraryLists_.append(list);
}

// Without a settings store this is always the setting's fallback, and setShowsPlayer() has no
// effect.
bool KestrelRoomCommands::showsPlayer() const {
    return defaults_ ? settings::showsPlayer.value(*defaults_) : settings::showsPlayer.fallback;
}

void KestrelRoomCommands::setShowsPlayer(bool shows) {
    if (defaults_)
        LibraryPlayer::setVisible(*defaults_, shows);
}

// The focused widget's own slot comes first. While a title is renamed inside the library list, the
// text field therefore copies its text, and the transcripts are left alone.
void KestrelRoomCommands::copy() {
    if (sendToFocus("copy"))
        return;
    // Copy takes what the focused view has selected, and nothing else: the
    // library's sessions only while their list has the focus.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // The focus may sit on a child of the list instead of the list itself, so descendants count as
    // well.
    for (const QPointer<QWidget>& list : std::as_const(libraryLists_))
        if (list && (list == focus || list->isAncestorOf(focus))) {
            library_.copySelected();
            return;
        }
}

// Qt's item views have a selectAll slot of their own, so a focused list usually handles this
// itself. The models are asked only when the focus is elsewhere, and in any pane but Recently
// Deleted the request goes to the library.
void KestrelRoomCommands::selectAll() {
    if (sendToFocus("selectAll"))
        return;
    if (nav_.selection() == SidebarItem::recentlyDeleted)
        library_.selectAllDeleted();
    else
        library_.selectAll();
}

// Acts on whichever of the application's windows is active, not necessarily the main one, and does
// nothing when none is.
void KestrelRoomCommands::closeWindow() {
    if (QWidget* window = QApplication::activeWindow())
        window->close();
}

void KestrelRoomCommands::refresh() {
    if (actions_.isEmpty())
        return;
    EditMenuInputs in;
    in.pane = nav_.selection();
    // Either form of selection is enough. With no single selection but three selected ids in the
    // library pane, this is true, so Delete is shown and enabled while the three Recently Deleted
    // items are hidden.
    in.hasLibrarySelection = library_.selection().has_value() || !library_.selectedIDs().isEmpty();
    in.hasDeletedSelection = !library_.deletedSelection().isEmpty();
    in.hasDeletedSessions = !library_.deletedSessions().empty();
    in.canUndoDelete = library_.canUndoDelete();
    in.showsPlayer = showsPlayer();
    const EditMenuState s = EditMenuRule::decide(in);

    // Visibility and enabling are separate: in the settings pane Delete is still shown, but greyed
    // out.
    action(QStringLiteral("Delete"))->setVisible(!s.showsDeletedItems);
    action(QStringLiteral("Delete"))->setEnabled(s.deleteItem);
    for (const char* title : {"Delete Now…", "Restore", "Empty Recently Deleted…"})
        action(QString::fromUtf8(title))->setVisible(s.showsDeletedItems);
    action(QStringLiteral("Delete Now…"))->setEnabled(s.deleteNow);
    action(QStringLiteral("Restore"))->setEnabled(s.restore);
    action(QStringLiteral("Empty Recently Deleted…"))->setEnabled(s.emptyDeleted);
    action(QStringLiteral("Undo Delete"))->setEnabled(s.undoDelete);
    QAction* player = action(QStringLiteral("Hide Player"));
    player->setEnabled(s.playerToggle);
    player->setText(message(s.titleIsHidePlayer
                                ? QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Hide Player"))
                                : QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Show Player"))));
    // The handler tests isChecking() again, so a trigger that slips in before this update still
    // starts no second check.
    action(QStringLiteral("Check for Updates…"))->setEnabled(!updates_.isChecking());
}

} // namespace kr::ui
