/*
 * Runs the menu commands against real library, navigation and update models and checks what
 * reaches those models. SetUp fills a store with three sessions, builds the models on it, and
 * installs the commands into the menu bar of a shown, active window, since shortcuts and focus
 * need one. The tests trigger actions by title or send keys to the search field or the list, then
 * read the result from the active sessions, the purge request, the clipboard or the hook counters.
 * The last two tests cover the support address and the Help item that depends on it.
 */
#include "../library/LibraryTestSupport.h"
#include "library/LibraryViewModel.h"
#include "shell/NavigationModel.h"
#include "updates/UpdateViewModel.h"
#include "window/KestrelRoomCommands.h"

#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::record;

namespace {

// A window with the menu bar, a search field and a stand-in for a session
// list, over a library of three sessions.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The records go in before the store is moved into the library model; after the move this
        // local must not be used again.
        auto store = folders.objectStore();
        store->save(record(a, 10, "a", "first transcript"));
        store->save(record(b, 20, "b", "second transcript"));
        store->save(record(c, 30, "c", "third transcript"));
        library = std::make_unique<LibraryViewModel>(std::move(store), Date{100});
        defaults = std::make_shared<UserDefaults>(dir.filePath("Defaults.json"));
        // The client has no address to ask, so a check started from the menu ends by itself
        // without a server. SettingsKeepsThePageAndCheckForUpdatesShowsAbout relies on that.
        updates = std::make_unique<UpdateViewModel>(
            UpdateCheckClient(UpdateCheckClient::Configuration::unconfigured()), std::nullopt,
            [](const QUrl&) {});
        KestrelRoomCommands::Hooks hooks;
        // The hooks only count or record, so triggering Quit ends nothing. The openURL and
        // supportPage hooks stay unset here; the support test sets them on an instance of its own.
        hooks.showMainWindow = [this] { ++windowShown; };
        hooks.quit = [this] { ++quitCalls; };
        hooks.openLegal = [this](LegalDocument d) { legal.push_back(d); };
        commands = std::make_unique<KestrelRoomCommands>(*library, nav, *updates, defaults, hooks);
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        search = new QLineEdit(body);
        list = new QListWidget(body);
        list->addItem("a session");
        layout->addWidget(search);
        layout->addWidget(list);
        window.setCentralWidget(body);
        commands->install(window.menuBar());
        // Names the widget that stands for the session list. Backspace, Ctrl+Z and Ctrl+C are
        // expected to act on sessions while it has the focus, and not while the search field has
        // it.
        commands->registerLibraryList(list);
        window.show();
        window.activateWindow();
        // Focus changes and shortcuts need an active window. A fatal failure here makes the test
        // body be skipped.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Looks an action up by its fixed title, not by the text it shows now: "Hide Player" still
    // finds the item once it reads "Show Player". The titles contain "…", hence UTF-8.
    QAction* act(const char* title) { return commands->action(QString::fromUtf8(title)); }
    int activeCount() const { return int(library->activeSessions().size()); }

    test::LibraryFolders folders;
    QTemporaryDir dir;
    const QUuid a = newUuid(), b = newUuid(), c = newUuid();
    // Members are destroyed in reverse order: the window with its menu bar goes first, then the
    // commands, then the models the commands were given by reference. Keep the models above the
    // commands when adding members.
    std::unique_ptr<LibraryViewModel> library;
    NavigationModel nav{SidebarItem::live};
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<UpdateViewModel> updates;
    std::unique_ptr<KestrelRoomCommands> commands;
    QMainWindow window;
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    int windowShown = 0;
    int quitCalls = 0;
    std::vector<LegalDocument> legal;
};

} // namespace

// Menus and items are compared by object name; the visible text is checked only for Live's title
// and for the absence of "File".
TEST_F(CommandsTest, TheMenuBarHasNoFileMenuAndLiveComesSecond) {
    QStringList titles;
    for (QAction* top : window.menuBar()->actions())
        titles << top->menu()->objectName();
    EXPECT_EQ(titles, (QStringList{"Kestrel Room", "Live", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(window.menuBar()->actions().at(1)->text(), KestrelRoomCommands::liveMenuTitle());
    for (QAction* top : window.menuBar()->actions())
        EXPECT_NE(top->text(), "File");

    QStringList app;
    // A menu's actions include its separators, which have to be skipped to compare the items
    // alone.
    for (QAction* item : window.menuBar()->actions().at(0)->menu()->actions())
        if (!item->isSeparator())
            app << item->objectName();
    EXPECT_EQ(app, (QStringList{"Settings…", "Check for Updates…", "Quit Kestrel Room"}));
    EXPECT_EQ(act("Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(act("Close Window")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(act("Hide Player")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
}

TEST_F(CommandsTest, BackspaceAndUndoInTheSearchFieldTouchNoSession) {
    nav.setSelection(SidebarItem::library);
    library->setSelectedIDs({a, b});
    // Makes sure that a stray Backspace could delete two sessions; with Delete disabled, the
    // checks below would pass without proving anything.
    ASSERT_TRUE(act("Delete")->isEnabled());

    search->setFocus();
    // Traced: "abc" becomes "ab" on Backspace, Delete at the end of the text removes nothing, and
    // Ctrl+Backspace removes the word "ab". The field ends empty and the three sessions are
    // untouched.
    QTest::keyClicks(search, "abc");
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Delete);
    QTest::keyClick(search, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(activeCount(), 3);
    EXPECT_EQ(search->text(), "");

    // The same key in the session list deletes the selected sessions.
    list->setFocus();
    // Sessions a and b are still selected, so 3 - 2 = 1 stays active.
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(activeCount(), 1);
    ASSERT_TRUE(act("Undo Delete")->isEnabled());

    // Ctrl+Z in a text field is the field's own undo.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(activeCount(), 1);
    list->setFocus();
    // With the list focused, the same key undoes the session delete and brings both back: 1 + 2 =
    // 3.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(activeCount(), 3);
}

// No menu is opened in this test, so the enabled states have to change as the models change, not
// when a menu is about to show.
TEST_F(CommandsTest, DeleteIsEnabledForAMultiSelectionAndFollowsTheModelsWithoutAMenu) {
    EXPECT_FALSE(act("Delete")->isEnabled()); // Live pane
    nav.setSelection(SidebarItem::library);
    EXPECT_FALSE(act("Delete")->isEnabled()); // nothing selected
    library->setSelectedIDs({b, c});
    // Clears the single selection while b and c stay in the set of selected IDs. Delete must
    // follow that set: it stays enabled and removes both.
    library->setSelection(std::nullopt);
    EXPECT_TRUE(act("Delete")->isEnabled());
    act("Delete")->trigger();
    EXPECT_EQ(activeCount(), 1);
    EXPECT_TRUE(act("Undo Delete")->isEnabled());
    act("Undo Delete")->trigger();
    EXPECT_EQ(activeCount(), 3);
    // The one delete has been undone, so nothing is left to undo.
    EXPECT_FALSE(act("Undo Delete")->isEnabled());

    nav.setSelection(SidebarItem::live);
    EXPECT_FALSE(act("Delete")->isEnabled());
    // In the Live pane Delete is disabled but still shown; in Recently Deleted it is hidden and
    // other items take its place.
    EXPECT_TRUE(act("Delete")->isVisible());
    EXPECT_FALSE(act("Hide Player")->isEnabled());
}

TEST_F(CommandsTest, RecentlyDeletedShowsItsThreeItemsWithTheirKeys) {
    // Leaves c as the one active session, with a and b in the bin.
    library->deleteSessions({a, b});
    nav.setSelection(SidebarItem::recentlyDeleted);
    EXPECT_FALSE(act("Delete")->isVisible());
    EXPECT_TRUE(act("Delete Now…")->isVisible());
    // Delete Now and Restore need a selection in the bin, while Empty Recently Deleted needs only
    // that the bin holds something.
    EXPECT_FALSE(act("Delete Now…")->isEnabled());
    EXPECT_FALSE(act("Restore")->isEnabled());
    EXPECT_TRUE(act("Empty Recently Deleted…")->isEnabled());
    EXPECT_FALSE(act("Undo Delete")->isEnabled());

    library->setDeletedSelection({a});
    EXPECT_TRUE(act("Restore")->isEnabled());
    list->setFocus();
    // Here Backspace only raises a purge request for the selected session. The request is then
    // cleared, so that the one checked at the end must come from the later key.
    QTest::keyClick(list, Qt::Key_Backspace);
    ASSERT_TRUE(library->purgeRequest().has_value());
    EXPECT_EQ(library->purgeRequest()->ids(), QSet<QUuid>{a});
    library->setPurgeRequest(std::nullopt);

    // Session a is still selected in the bin, as the dropped request removed nothing. Restoring it
    // takes the active count from 1 to 2 and leaves b behind, so the bin can still be emptied by
    // the next key.
    QTest::keyClick(list, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(activeCount(), 2);
    QTest::keyClick(list, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(library->purgeRequest().has_value());
    EXPECT_TRUE(library->purgeRequest()->isEverything());
}

TEST_F(CommandsTest, CopyAndSelectAllGoToTheFocusedFieldFirst) {
    library->setSelectedIDs({a});
    search->setText("typed");
    search->setFocus();
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(search->selectedText(), "typed");
    act("Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "typed");

    // Nothing that copies has the focus: the clipboard is left alone, whatever
    // the library has selected.
    auto* button = new QPushButton(QStringLiteral("a button"), window.centralWidget());
    // A child added to a window that is already shown stays hidden until show(), and a hidden
    // widget cannot take the focus that the assertion below requires.
    button->show();
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    act("Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "typed");
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "typed");

    // The session list has the focus: its selected sessions' transcripts.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // Copied once the transcripts not in memory are read.
    kr::test::processEventsUntil(
        [] { return QApplication::clipboard()->text() == "first transcript"; });
    EXPECT_EQ(QApplication::clipboard()->text(), "first transcript");

    button->setFocus();
    // A button has no text to select, so the command goes to the library, whose selection grows
    // from session a to all three.
    act("Select All")->trigger();
    EXPECT_EQ(library->selectedIDs().size(), 3);
}

TEST_F(CommandsTest, SettingsKeepsThePageAndCheckForUpdatesShowsAbout) {
    // Picks a settings page, then leaves the settings. The command must come back to that page
    // instead of resetting it.
    nav.showSettings(SettingsTab::privacy);
    nav.setSelection(SidebarItem::library);
    act("Settings…")->trigger();
    EXPECT_EQ(nav.selection(), SidebarItem::settings);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::privacy);
    EXPECT_EQ(windowShown, 1);

    nav.setSelection(SidebarItem::live);
    ASSERT_TRUE(act("Check for Updates…")->isEnabled());
    act("Check for Updates…")->trigger();
    EXPECT_EQ(nav.selection(), SidebarItem::settings);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::about);
    EXPECT_EQ(windowShown, 2);
    // This build names no update host: the check ends at once, failed, and the
    // item is offered again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !updates->isChecking(); }, 2000));
    // A status other than idle proves that a check ran; the wait above would also succeed if none
    // had started.
    EXPECT_NE(updates->status().kind, UpdateViewModel::Status::Kind::idle);
    EXPECT_TRUE(act("Check for Updates…")->isEnabled());

    act("Quit Kestrel Room")->trigger();
    EXPECT_EQ(quitCalls, 1);
}

TEST_F(CommandsTest, HelpOpensEachLegalDocumentAndThePlayerToggleNamesItsChange) {
    act("Terms of Use")->trigger();
    act("Privacy Policy")->trigger();
    act("Third-Party Notices")->trigger();
    ASSERT_EQ(legal.size(), 3u);
    EXPECT_EQ(legal[0], LegalDocument::terms);
    EXPECT_EQ(legal[1], LegalDocument::privacy);
    EXPECT_EQ(legal[2], LegalDocument::thirdParty);

    // Needed before the trigger: the player item is disabled in the Live pane, and triggering a
    // disabled action does nothing.
    nav.setSelection(SidebarItem::library);
    EXPECT_EQ(act("Hide Player")->text(), "Hide Player");
    act("Hide Player")->trigger();
    EXPECT_FALSE(defaults->boolean(settings::showsPlayer.key()));
    EXPECT_EQ(act("Hide Player")->text(), "Show Player");
}

// Surrounding spaces are trimmed before the address is built, so "  kestrelroom.example " gives
// the same URL as the bare host. A blank host, or one with spaces inside, gives no address.
TEST(SupportAddress, IsTheSupportPathOfTheWebsiteHost) {
    const struct {
        const char* host;
        std::optional<QUrl> want;
    } cases[] = {
        {"kestrelroom.example", QUrl("https://kestrelroom.example/support")},
        {"  kestrelroom.example ", QUrl("https://kestrelroom.example/support")},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not a host", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KestrelRoomCommands::supportAddress(QString::fromUtf8(c.host)), c.want)
            << '"' << c.host << '"';
}

TEST_F(CommandsTest, SupportIsOfferedOnlyWhenTheBuildNamesAWebsite) {
    // This build names no website (KR_WEBSITE_HOST is empty): the item and its
    // separator are hidden, not shown dead.
    ASSERT_FALSE(KestrelRoomCommands::supportAddress().has_value());
    QAction* support = act("Kestrel Room Support");
    ASSERT_NE(support, nullptr);
    EXPECT_FALSE(support->isVisible());
    // An action without a submenu reports no menu, so the Help menu is then taken from the
    // action's parent. The cast gives null if the parent is no menu, which the next assertion
    // catches.
    QMenu* help = support->menu() ? support->menu() : qobject_cast<QMenu*>(support->parent());
    ASSERT_NE(help, nullptr);
    QList<QAction*> shown;
    for (QAction* a : help->actions())
        if (a->isVisible())
            shown << a;
    ASSERT_EQ(shown.size(), 3) << "only the three legal documents";
    EXPECT_FALSE(shown.first()->isSeparator());

    // A build with a website: the item is there, enabled, and opens "/support".
    std::vector<QUrl> opened;
    KestrelRoomCommands::Hooks hooks;
    hooks.openURL = [&](const QUrl& url) { opened.push_back(url); };
    hooks.supportPage = [] {
        return KestrelRoomCommands::supportAddress(QStringLiteral("kestrelroom.example"));
    };
    // A second set of commands over the same models, installed in its own menu bar. Its
    // supportPage hook supplies the address in place of the build setting.
    KestrelRoomCommands withSite(*library, nav, *updates, defaults, hooks);
    QMenuBar bar;
    withSite.install(&bar);
    QAction* item = withSite.action("Kestrel Room Support");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://kestrelroom.example/support"));
}
