// The library pane offscreen, over a library in memory with three sessions,
// the scripted engine and the fake translation service.
#include "../kit/Screenshots.h"
#include "../library/LibrarySettling.h"
#include "../player/PlayerTestSupport.h"
#include "../translation/TranslationStateTestSupport.h"
#include "KRCore/Settings.h"
#include "KRDocuments/ExportSettings.h"
#include "KRUI/ModelAdvice.h"
#include "LibraryPaneTestSupport.h"
#include "PulseTestSupport.h"
#include "export/TranscriptExportMenu.h"
#include "library/ActiveSessionsModel.h"
#include "librarypane/LibraryDetail.h"
#include "librarypane/LibraryPane.h"
#include "librarypane/LibraryUpkeep.h"
#include "librarypane/SessionRowDelegate.h"
#include "librarypane/SessionTitle.h"
#include "player/AudioPlayerModel.h"
#include "player/AudioPlayerView.h"
#include "sections/SessionSectionsWidget.h"
#include "shell/NavigationModel.h"
#include "text/BriefingPanel.h"
#include "text/BriefingText.h"
#include "text/ParagraphColumn.h"
#include "text/ParagraphTextView.h"
#include "text/TranscriptSearchModel.h"
#include "translation/LibraryTranslationState.h"
#include "translation/TranslatedPanes.h"
#include "updates/UpdateViewModel.h"
#include "window/KestrelRoomCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

// A fixed point in time, in the seconds that Date counts. The sessions are dated back from it, and
// LoggedStore::load sorts newest first, so the list shows a (now - 100), b (now - 200), c (now -
// 300), and a sits in row 0.
constexpr double now = 800'000'000;

// SetUp builds the library, engine script and briefing state, but no pane. A test first changes
// the store, the defaults or the fixture's pointers as it needs, then calls makePane, which hands
// those to the pane. The tests read results back from the pane, from the library and from the
// store's write log.
class LibraryPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is taken before ownership moves to the library. The records also go in
        // first, so the library has them from the moment it gets the store.
        auto logged = std::make_unique<LoggedStore>();
        store = logged.get();
        // The three records differ on purpose: a has a recording inside the folder, b has none and
        // still carries the default title, and c names a path that climbs out of the recordings
        // folder. Tests pick the session by these traits, so changing one here changes what they
        // prove.
        store->records = {
            storedSession(a, now - 100, QStringLiteral("Roadmap"),
                          QStringLiteral("We talked about the roadmap. Then we went home."),
                          QStringLiteral("a.wav"), 330),
            storedSession(b, now - 200, LibraryViewModel::defaultTitle(Date{now - 200}),
                          QStringLiteral("The budget was reviewed. Anna sends the report."),
                          std::nullopt, 59.5),
            storedSession(c, now - 300, QStringLiteral("Standup"),
                          QStringLiteral("Short standup today."),
                          QStringLiteral("../../etc/passwd"), 3725),
        };
        library = std::make_unique<LibraryViewModel>(std::move(logged), Date{now});
        // Title requests get "Budget Review". The generate test looks for that name on b, whose
        // title is still the default one.
        scriptSlowModel(*engine, QStringLiteral("Budget Review"));
        briefings.setCoordinator(&coordinator);
        briefings.setLibrary(library.get());
    }
    // The pane goes while the models it points to still exist. Locals of a test body are already
    // gone by now, so a test that gives the pane a local player, coordinator or briefing state has
    // to reset the pane itself before it ends.
    void TearDown() override {
        pane.reset();
        commands.reset();
    }

    // With another briefing state and coordinator (one without an engine, say).
    void makePane(bool translationOn, LibraryBriefingState* withBriefings,
                  EngineCoordinator* withCoordinator) {
        // The pointers are kept in the fixture, so a later makePane with one argument uses them
        // again. Null stands for the fixture's own objects.
        shownBriefings = withBriefings;
        shownCoordinator = withCoordinator;
        makePane(translationOn);
    }
    // Replaces the settings, the translation state and the export settings before it replaces the
    // pane. A test that calls it twice therefore has to reset the old pane first, since that one
    // still points to them. A failed assertion in here leaves only this function, and the test
    // goes on.
    void makePane(bool translationOn = false) {
        // Written before the settings object is built from the same defaults, so the pane starts
        // with translation already on or off.
        defaults->set(settings::translationEnabled.key(), translationOn);
        settings = std::make_unique<translation::TranslationSettings>(defaults, true);
        libraryTx = std::make_unique<LibraryTranslationState>(service.service, settings.get());
        libraryTx->setLibrary(library.get());
        exportSettings = std::make_unique<ExportSettings>(defaults);
        LibraryPane::Models m;
        m.library = library.get();
        m.briefings = shownBriefings ? shownBriefings : &briefings;
        m.libraryTx = libraryTx.get();
        m.coordinator = shownCoordinator ? shownCoordinator : &coordinator;
        m.translation = settings.get();
        m.exportSettings = exportSettings.get();
        m.recordingsFolder = recordingsFolder;
        m.defaults = defaults;
        // Null unless the test has set sharedPlayer beforehand. The pane still offers a player for
        // a playable session then, as the player switch test shows.
        m.player = sharedPlayer;
        pane = std::make_unique<LibraryPane>(m);
        pane->resize(960, 640);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        // Qt gives keyboard focus to widgets of the active window, so the focus checks and the
        // typed keys of the rename tests depend on this.
        QApplication::setActiveWindow(pane.get());
        settle();
    }

    // Binds the session keys and the Edit menu as the main window does.
    void makeCommands() {
        // Needs makePane to have run, because the list of the pane is registered below. Navigation
        // starts on the library, which the undo test asserts before it expects the menu action to
        // be enabled.
        nav = std::make_unique<NavigationModel>(SidebarItem::library);
        updates = std::make_unique<UpdateViewModel>(
            UpdateCheckClient(UpdateCheckClient::Configuration::unconfigured()), std::nullopt);
        commands = std::make_unique<KestrelRoomCommands>(*library, *nav, *updates, defaults,
                                                         KestrelRoomCommands::Hooks{});
        commands->install(&menuBar);
        commands->registerLibraryList(pane->list());
    }

    // The rectangle is in viewport coordinates, which is why the clicks below go to the viewport
    // and not to the list. A session that is not listed has row -1 and yields an empty rectangle,
    // so ask only for listed ones.
    QRect rowRect(const QUuid& id) const {
        const int row = pane->rowsModel()->rowOf(id);
        return pane->list()->visualRect(pane->rowsModel()->index(row));
    }
    void click(const QUuid& id, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(pane->list()->viewport(), button, {}, rowRect(id).center());
        settle();
    }
    // A plain click comes before the double-click, as with a real mouse, so the row is pressed and
    // released once already when the double-click arrives. Nothing settles in between.
    void doubleClick(const QUuid& id) {
        QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, {}, rowRect(id).center());
        QTest::mouseDClick(pane->list()->viewport(), Qt::LeftButton, {}, rowRect(id).center());
        settle();
    }
    // Queued work, the library's store calls among it, run until it settles.
    void settle() {
        // The order carries a change all the way through: queued events first, so that the pane's
        // requests reach the library, then the library's store calls, then the events those
        // results queue for the pane. The qualified name is needed, since a plain settle() here
        // would call this method again.
        kr::test::settle();
        settleLibrary(*library);
        kr::test::settle();
    }
    // The stored title and writes once the library's store calls are done.
    QString titleOf(const QUuid& id) {
        // Settles the library but not the pane's queued events, so a test calls settle() first
        // when the pane still has to react. The id must be known to the library, because the
        // result is dereferenced unchecked; a deleted session is still found.
        settleLibrary(*library);
        return readSession(*library, id)->title;
    }
    // Counts saves, not changes: saving the same title twice gives 2. LoggedStore leaves refused
    // writes out of the log.
    size_t writesOf(const QUuid& id) {
        settleLibrary(*library);
        return store->writesOf(id).size();
    }
    QStringList texts(const QList<QAction*>& actions) const {
        QStringList out;
        for (QAction* a : actions)
            out << a->text();
        return out;
    }

    QUuid a = QUuid::createUuid();
    QUuid b = QUuid::createUuid();
    QUuid c = QUuid::createUuid();
    // Handed to the pane in makePane, so a test has to change it before that call. Tests that
    // really load audio point it at a temporary folder.
    QString recordingsFolder = QStringLiteral("/recordings");
    // The application's one player model, when a test gives the pane one.
    AudioPlayerModel* sharedPlayer = nullptr;
    // Owned by the library below, and valid for as long as the library is.
    LoggedStore* store = nullptr;
    // Members are destroyed in reverse order, so the library outlives the briefing state, the
    // translation state and the pane, which hold plain pointers to it. Keep it declared ahead of
    // them.
    std::unique_ptr<LibraryViewModel> library;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    // Has to stay above the coordinator and the briefing state, whose initialisers use it.
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    LibraryBriefingState briefings{engine, 40000};
    LibraryBriefingState* shownBriefings = nullptr;
    EngineCoordinator* shownCoordinator = nullptr;
    FakeService service;
    std::unique_ptr<translation::TranslationSettings> settings;
    std::unique_ptr<LibraryTranslationState> libraryTx;
    std::unique_ptr<ExportSettings> exportSettings;
    std::unique_ptr<LibraryPane> pane;
    QMenuBar menuBar;
    std::unique_ptr<NavigationModel> nav;
    std::unique_ptr<UpdateViewModel> updates;
    std::unique_ptr<KestrelRoomCommands> commands;
};

} // namespace

// Seconds are rounded before they are split: 59.5 becomes 60 and so one minute, not 0:00:59. For
// 3725 the split is 3600 + 120 + 5, giving 1:02:05. Negative, infinite and not-a-number lengths
// fall back to zero.
TEST(LibraryPaneRules, LengthLabelsAlwaysCarryTheHours) {
    const struct {
        const char* name;
        double seconds;
        const char* text;
    } cases[] = {
        {"zero", 0, "0:00:00"},
        {"half a second rounds up", 59.5, "0:01:00"},
        {"minutes", 330, "0:05:30"},
        {"hours not padded", 3725, "1:02:05"},
        {"negative", -330, "0:00:00"},
        {"not a number", std::nan(""), "0:00:00"},
        {"infinite", INFINITY, "0:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryPane::durationLabel(c.seconds), c.text) << c.name;
}

// A missing recording outweighs the second argument, so the first case passes true there and still
// gets the "no recording" text. The delete text counts from two up; zero reads like one.
TEST(LibraryPaneRules, HelpTexts) {
    EXPECT_EQ(LibraryDetail::playerHelp(false, true), "This session has no recording to play");
    EXPECT_EQ(LibraryDetail::playerHelp(true, true), "Hide the player");
    EXPECT_EQ(LibraryDetail::playerHelp(true, false), "Show the player");
    EXPECT_EQ(LibraryDetail::deleteHelp(0), "Move this session to Recently Deleted");
    EXPECT_EQ(LibraryDetail::deleteHelp(1), "Move this session to Recently Deleted");
    EXPECT_EQ(LibraryDetail::deleteHelp(2), "Move the 2 selected sessions to Recently Deleted");
}

TEST_F(LibraryPaneTest, RenameInPlaceEscapeReturnThenDeleteAndUndoFromTheMenus) {
    makePane();
    makeCommands();
    ASSERT_FALSE(pane->showsEmptyState());
    ASSERT_EQ(pane->rowsModel()->rowCount(), 3);
    // Taken before the rename begins, to compare with the height while the editor is open.
    const int rowHeight = rowRect(a).height();

    // A double-click on A puts its row into rename mode, the field over the title.
    doubleClick(a);
    ASSERT_EQ(pane->renamingID(), a);
    SessionTitle* editor = pane->titleEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->field()->hasFocus());
    EXPECT_EQ(editor->field()->text(), "Roadmap");
    EXPECT_TRUE(rowRect(a).contains(editor->geometry().center()));
    EXPECT_EQ(rowRect(a).height(), rowHeight) << "the row keeps its size";

    // Escape: nothing saved, although the field commits once more as it goes.
    QTest::keyClicks(editor->field(), QStringLiteral(" draft"));
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    settle();
    // The end of the rename is checked first; the title and the write count then tell whether
    // ending it stored anything.
    EXPECT_FALSE(pane->renamingID().has_value());
    EXPECT_EQ(titleOf(a), "Roadmap");
    // The title alone could not tell a skipped save from a save of the old title, but the write
    // log can.
    EXPECT_EQ(writesOf(a), 0u);

    // Return on the list renames the shown session; Return in the field saves once.
    pane->list()->setFocus();
    QTest::keyClick(pane->list(), Qt::Key_Return);
    settle();
    ASSERT_EQ(pane->renamingID(), a);
    // Fetched again, since the editor belongs to one rename and titleEditor() is null between
    // renames. The pointer from the first rename must not be used here.
    editor = pane->titleEditor();
    // Selecting everything makes the typed text replace the old title instead of joining it.
    editor->field()->selectAll();
    QTest::keyClicks(editor->field(), QStringLiteral("Alpha plan"));
    QTest::keyClick(editor->field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(pane->renamingID().has_value());
    EXPECT_EQ(titleOf(a), "Alpha plan");
    // Return saves the draft and closes the field, and the two together may store the title just
    // once.
    EXPECT_EQ(writesOf(a), 1u);
    EXPECT_EQ(pane->rowsModel()->data(pane->rowsModel()->index(0)).toString(), "Alpha plan");

    // Right-click on B: "Rename" and "Delete"; "Delete" moves B alone.
    click(b);
    // No right-click is sent. The actions are asked for directly, for the sessions that idsAt
    // finds at that point, so no menu opens and blocks the test.
    const QList<QAction*> menu = pane->contextActions(pane->idsAt(rowRect(b).center()));
    ASSERT_EQ(texts(menu), (QStringList{"Rename", "Delete"}));
    menu[1]->trigger();
    // The caller owns the returned actions, so they are deleted here, after the trigger.
    qDeleteAll(menu);
    settle();
    // A row of -1 means that the session is no longer listed.
    EXPECT_EQ(pane->rowsModel()->rowOf(b), -1);
    ASSERT_EQ(library->deletedSessions().size(), 1u);
    EXPECT_EQ(library->deletedSessions()[0].id, b);
    EXPECT_EQ(library->selection(), a) << "the first listed session is shown";

    // "Undo Delete" in the Edit menu brings it back.
    QAction* undo = commands->action(QStringLiteral("Undo Delete"));
    // The two conditions are asserted ahead of the action itself, so a failure shows whether the
    // library, the navigation or the menu item is at fault.
    ASSERT_TRUE(library->canUndoDelete());
    ASSERT_TRUE(nav->selection() == SidebarItem::library);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    settle();
    EXPECT_GE(pane->rowsModel()->rowOf(b), 0);
    EXPECT_TRUE(library->deletedSessions().empty());
}

TEST_F(LibraryPaneTest, TheContextMenuOffersRenameOnlyForOneSession) {
    makePane();
    click(a);
    // Control adds c to the selection that click(a) made, where a plain click would replace it.
    QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      rowRect(c).center());
    settle();
    ASSERT_EQ(library->selectedIDs(), (QSet<QUuid>{a, c}));
    // On a selected row the menu is for the whole selection.
    QList<QAction*> menu = pane->contextActions(pane->idsAt(rowRect(c).center()));
    EXPECT_EQ(texts(menu), QStringList{"Delete"});
    qDeleteAll(menu);
    // On an unselected row, for that row alone.
    menu = pane->contextActions(pane->idsAt(rowRect(b).center()));
    EXPECT_EQ(texts(menu), (QStringList{"Rename", "Delete"}));
    qDeleteAll(menu);
    // The pane is 640 pixels high and lists three rows, so this point lies below the last one. No
    // row means no sessions, and no sessions means no actions.
    EXPECT_TRUE(pane->contextActions(pane->idsAt(QPoint(5, 5000))).isEmpty());
    // There is a sole session only for exactly one id that the library knows. None, two, and one
    // unknown id all give nothing.
    EXPECT_FALSE(pane->soleSession({}).has_value());
    EXPECT_FALSE(pane->soleSession({a, c}).has_value());
    EXPECT_FALSE(pane->soleSession({QUuid::createUuid()}).has_value());

    // Return with two selected is not handled: no rename.
    pane->list()->setFocus();
    QTest::keyClick(pane->list(), Qt::Key_Return);
    EXPECT_FALSE(pane->renamingID().has_value());
    // The delete button's help counts them.
    EXPECT_EQ(pane->detail()->deleteAction()->toolTip(),
              "Move the 2 selected sessions to Recently Deleted");
}

TEST_F(LibraryPaneTest, AClickElsewhereSavesTheDraftAndStillSelectsTheRow) {
    makePane();
    doubleClick(a);
    SessionTitle* editor = pane->titleEditor();
    ASSERT_NE(editor, nullptr);
    // The click that ends the editing lands on another widget, so the editor has to watch for
    // clicks outside its own field.
    EXPECT_TRUE(editor->watchesClicks());

    // A click inside the field keeps the editing.
    QTest::mouseClick(editor->field(), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    // The rename has to survive a click in its own field, or a person could not place the cursor.
    EXPECT_EQ(pane->renamingID(), a);

    editor->field()->selectAll();
    QTest::keyClicks(editor->field(), QStringLiteral("Roadmap v2"));
    // One click does two jobs here: it ends the rename of a, saving the draft, and it selects c.
    // The checks below cover both, because an editor that swallowed the click would pass the first
    // one alone.
    click(c);
    EXPECT_FALSE(pane->renamingID().has_value());
    EXPECT_EQ(titleOf(a), "Roadmap v2");
    EXPECT_EQ(writesOf(a), 1u);
    EXPECT_EQ(library->selection(), c) << "the click still selected its row";

    // A middle click elsewhere ends it as well.
    doubleClick(c);
    ASSERT_EQ(pane->renamingID(), c);
    // QLineEdit sends textEdited for typing but not for setText, so the draft signal is emitted by
    // hand on the next line. Without it the pane might never learn of the new text.
    pane->titleEditor()->field()->setText(QStringLiteral("Standup notes"));
    emit pane->titleEditor()->draftEdited(QStringLiteral("Standup notes"));
    // The target is the detail, outside the list, so this ending does not depend on a row being
    // selected.
    QTest::mouseClick(pane->detail(), Qt::MiddleButton, {}, QPoint(50, 50));
    settle();
    EXPECT_FALSE(pane->renamingID().has_value());
    EXPECT_EQ(titleOf(c), "Standup notes");
}

TEST_F(LibraryPaneTest, RenamingAnotherSessionSavesTheFirstDraftAndEmptyTitlesAreRefused) {
    makePane();
    doubleClick(a);
    pane->titleEditor()->field()->selectAll();
    // The draft is left open, with no Return, so the save checked below can come only from the
    // second rename.
    QTest::keyClicks(pane->titleEditor()->field(), QStringLiteral("First"));
    // "Rename" on C while A is renamed: A's draft is saved first.
    const QList<QAction*> menu = pane->contextActions({c});
    // The first action is "Rename", as the context menu tests assert.
    menu[0]->trigger();
    qDeleteAll(menu);
    settle();
    EXPECT_EQ(titleOf(a), "First");
    EXPECT_EQ(pane->renamingID(), c);
    // Renaming c also makes it the whole selection, so a, which was clicked before, is no longer
    // part of it.
    EXPECT_EQ(library->selectedIDs(), QSet<QUuid>{c});

    // An empty title is refused: the stored title stays, no message.
    pane->titleEditor()->field()->selectAll();
    QTest::keyClick(pane->titleEditor()->field(), Qt::Key_Backspace);
    QTest::keyClick(pane->titleEditor()->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(titleOf(c), "Standup");
    // Zero writes shows that the refusal happened before the store. An empty title is not treated
    // as a failed write either, so the warning line stays hidden.
    EXPECT_EQ(writesOf(c), 0u);
    EXPECT_FALSE(pane->warningLine()->isVisible());
}

TEST_F(LibraryPaneTest, ARowThatLeavesWhileRenamedKeepsItsDraft) {
    makePane();
    doubleClick(b);
    pane->titleEditor()->field()->selectAll();
    QTest::keyClicks(pane->titleEditor()->field(), QStringLiteral("Budget"));
    // Deleted through the library and not through the pane, so the row vanishes from under the
    // open editor without the pane having started it.
    library->deleteSessions({b});
    settle();
    EXPECT_FALSE(pane->renamingID().has_value());
    // The session sits among the deleted ones now, and its draft was still stored under its own
    // id.
    EXPECT_EQ(titleOf(b), "Budget");
    EXPECT_EQ(pane->titleEditor(), nullptr);
}

TEST_F(LibraryPaneTest, EmptyStateUntilASessionIsSavedAndAWarningWhenAWriteFails) {
    // Done before the pane exists, so the pane has to start in its empty state and not just switch
    // to it.
    library->deleteSessions({a, b, c});
    makePane();
    EXPECT_TRUE(pane->showsEmptyState());
    EXPECT_FALSE(pane->detail()->isVisible());
    // findChildren searches at every depth, so the check does not depend on how the labels are
    // nested.
    const QList<QLabel*> labels = pane->emptyState()->findChildren<QLabel*>();
    QStringList shown;
    for (QLabel* l : labels)
        shown << l->text();
    EXPECT_TRUE(shown.contains("No Sessions"));
    EXPECT_TRUE(shown.contains("Recordings appear here once you save them."));
    EXPECT_EQ(pane->windowTitle(), "Library");

    // The three sessions were deleted in one call, and a single undo is enough to leave the empty
    // state.
    library->undoDelete();
    settle();
    EXPECT_FALSE(pane->showsEmptyState());
    EXPECT_FALSE(pane->warningLine()->isVisible());

    // From here LoggedStore::save reports notWritten and returns before it touches the records or
    // the log. The rename below therefore fails in the store, not in the library's own title
    // check.
    store->failWrites = true;
    library->rename(a, QStringLiteral("Lost?"));
    settle();
    EXPECT_FALSE(library->ok());
    EXPECT_TRUE(pane->warningLine()->isVisible());
    // The pane shows the library's message word for word. The check for text that is not empty
    // keeps two empty strings from passing as equal.
    EXPECT_EQ(pane->warningLine()->text(), library->lastErrorMessage());
    EXPECT_FALSE(pane->warningLine()->text().isEmpty());
}

TEST_F(LibraryPaneTest, ThePlayerSwitchFollowsTheRecordingAndTheSetting) {
    makePane();
    LibraryDetail* detail = pane->detail();
    click(b);
    // B names no recording: the switch is off-limits and no player shows.
    EXPECT_FALSE(detail->playerAction()->isEnabled());
    EXPECT_EQ(detail->playerAction()->toolTip(), "This session has no recording to play");
    EXPECT_EQ(detail->playerView(), nullptr);
    // C names a file outside the recordings folder: no recording either.
    click(c);
    EXPECT_FALSE(detail->playerAction()->isEnabled());
    EXPECT_EQ(detail->playerView(), nullptr);

    click(a);
    EXPECT_TRUE(detail->playerAction()->isEnabled());
    // Nothing has written the setting yet, so this also shows that the player is on by default.
    EXPECT_TRUE(detail->playerAction()->isChecked());
    EXPECT_EQ(detail->playerAction()->toolTip(), "Hide the player");
    ASSERT_NE(detail->player(), nullptr);
    // The path is the recordings folder joined with the stored file name. The record itself holds
    // just "a.wav".
    EXPECT_EQ(detail->player()->recording(), QStringLiteral("/recordings/a.wav"));
    EXPECT_EQ(detail->player()->title(), "Roadmap");
    ASSERT_NE(detail->playerView(), nullptr);
    EXPECT_TRUE(detail->playerView()->isVisible());

    // The trigger unchecks the switch, which stores the setting and removes the player view. The
    // action stays enabled, since the session still has its recording.
    detail->playerAction()->trigger();
    EXPECT_EQ(defaults->boolValue(QStringLiteral("library.showsPlayer")), false);
    EXPECT_EQ(detail->playerView(), nullptr);
    EXPECT_EQ(detail->playerAction()->toolTip(), "Show the player");

    // The main menu writes the same setting.
    defaults->set(QStringLiteral("library.showsPlayer"), true);
    // The setting was changed behind the detail's back, so it is told to read it again.
    detail->refreshPlayer();
    EXPECT_NE(detail->playerView(), nullptr);
}

TEST_F(LibraryPaneTest, WithoutARecordingsFolderNoSessionOffersAPlayer) {
    // A bare name is never looked for in the working folder instead.
    recordingsFolder.clear();
    // The folder had to be cleared before this call, which copies it into the pane's models.
    makePane();
    LibraryDetail* detail = pane->detail();
    click(a);
    // The same session offers its player in the test above, so the missing folder alone makes the
    // difference.
    EXPECT_FALSE(detail->playerAction()->isEnabled());
    EXPECT_EQ(detail->playerAction()->toolTip(), "This session has no recording to play");
    EXPECT_EQ(detail->player(), nullptr);
    EXPECT_EQ(detail->playerView(), nullptr);
}

TEST_F(LibraryPaneTest, ChoosingASessionShowsRecordingUnavailableOnlyWhenItsFileIsMissing) {
    KR_REQUIRE_TEST_PULSE();
    kr::test::PulseTurn turn;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Set before makePane, so that a.wav and d.wav resolve to the tone files written below. No
    // file is written for lost.wav, which makes it the missing one.
    recordingsFolder = folder.path();
    player::writeTone(folder.filePath("a.wav"), 3);
    player::writeTone(folder.filePath("d.wav"), 2);
    const QUuid d = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    for (const Session& s :
         {storedSession(d, now - 400, QStringLiteral("Review"), QStringLiteral("Words."),
                        QStringLiteral("d.wav"), 2),
          storedSession(gone, now - 500, QStringLiteral("Lost"), QStringLiteral("More words."),
                        QStringLiteral("lost.wav"), 2)})
        store->records.push_back(s);
    // The records were pushed straight into the store, so the library has to read it again to
    // learn of them.
    library->reload();
    kr::test::settleLibrary(*library);
    // A local of this test, and the pane will point to it. That is why the test resets the pane at
    // its end instead of leaving it to TearDown.
    AudioPlayerModel shared(defaults);
    sharedPlayer = &shared;
    makePane();
    LibraryDetail* detail = pane->detail();

    // Each choice is checked the moment the detail shows it (once its record
    // is read), before the load has had any time: a recording that is there
    // is never called unavailable.
    const auto shows = [&](const QUuid& id) {
        // Waits for the record and not for the selected id: the id changes at once, while the
        // record follows when it has been read.
        return processEventsUntil(
            [&] { return library->selected() && library->selected()->id == id; });
    };
    const auto choose = [&](const QUuid& id) {
        // Sets the selection directly, because click() would settle afterwards and give the load
        // the very time this check must not grant.
        library->setSelectedIDs({id});
        EXPECT_TRUE(shows(id));
        // The detail has to use the player it was given, not one of its own.
        EXPECT_EQ(detail->player(), &shared);
        EXPECT_NE(detail->playerView(), nullptr);
        return shared.loadFailed();
    };
    // Stops at either outcome, so a failed load ends the wait at once instead of using up the
    // 10000 ms. Success still needs hasPlayer().
    const auto loaded = [&] {
        return processEventsUntil([&] { return shared.hasPlayer() || shared.loadFailed(); },
                                  10000) &&
               shared.hasPlayer();
    };
    EXPECT_FALSE(choose(a));
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(choose(d)) << "from one recording to another";
    ASSERT_TRUE(loaded());

    // A session without a recording hides the player; the next recording
    // still opens without the message.
    library->setSelectedIDs({b});
    EXPECT_TRUE(shows(b));
    EXPECT_EQ(detail->playerView(), nullptr);
    EXPECT_FALSE(choose(a)) << "after a session without a recording";
    ASSERT_TRUE(loaded());

    // Only a recording whose file is gone says so, and at once.
    EXPECT_TRUE(choose(gone));
    settle();
    EXPECT_TRUE(shared.loadFailed());
    // The failure of the last session must not stick to the shared player when the next recording
    // opens.
    EXPECT_FALSE(choose(d)) << "after a session whose recording is gone";
    ASSERT_TRUE(loaded());
    // The pane has to go before the shared player and the temporary folder, which are destroyed
    // when this body ends.
    pane.reset();
}

TEST_F(LibraryPaneTest, AStoredSessionOpensAtTheTopOfItsTranscriptAndBriefing) {
    QStringList paragraphs, points;
    // Sixty paragraphs and sixty points make the texts far taller than the 640 pixel window, so
    // every bar checked below has room to move.
    for (int i = 0; i < 60; ++i)
        paragraphs << QStringLiteral("Paragraph %1 of what was said in the meeting.").arg(i);
    for (int i = 0; i < 60; ++i)
        points << QStringLiteral("- point %1 of the plan").arg(i);
    for (Session& s : store->records) {
        s.transcript = paragraphs.join(QStringLiteral("\n\n"));
        // The briefing is filed under the key "auto", the one the detail shows when no type has
        // been chosen.
        s.briefings[QStringLiteral("auto")] = QStringLiteral("## Plan\n\n") + points.join(u'\n');
        s.translationSource = QStringLiteral("en");
        s.translationTarget = QStringLiteral("fr");
        s.translatedTranscript = s.transcript.toUpper();
    }
    // The records were edited in the store itself, so the library has to read them again.
    library->reload();
    kr::test::settleLibrary(*library);

    for (const bool translated : {false, true}) {
        SCOPED_TRACE(translated ? "translation on" : "translation off");
        // Clears what the previous round selected, so the new pane starts without a session and
        // the clicks below really open one.
        library->setSelectedIDs({});
        makePane(translated);
        LibraryDetail* detail = pane->detail();
        // Looks the bars up anew at each call, as a refresh could replace the widgets. Both
        // layouts give two bars: the original and the translation when translation is on, the
        // transcript and the briefing when it is off.
        const auto columns = [&] {
            std::vector<QScrollBar*> bars;
            if (translated) {
                bars.push_back(
                    detail->transcriptPanes()->originalColumn()->textView()->verticalScrollBar());
                bars.push_back(detail->transcriptPanes()
                                   ->translationColumn()
                                   ->textView()
                                   ->verticalScrollBar());
            } else {
                bars.push_back(
                    detail->sections()->transcriptColumn()->textView()->verticalScrollBar());
            }
            if (!translated)
                bars.push_back(detail->briefingPanel()->outputArea()->verticalScrollBar());
            return bars;
        };
        std::vector<int> places;
        for (const QUuid& id : {a, b}) {
            click(id);
            // Brings the text in at once, without waiting for the detail's own refresh.
            detail->refreshNow();
            settle();
            const std::vector<QScrollBar*> bars = columns();
            for (size_t i = 0; i < bars.size(); ++i) {
                QScrollBar* bar = bars[i];
                // A bar without range sits at 0 whatever the code does, so the next check would
                // prove nothing.
                ASSERT_GT(bar->maximum(), 0) << "bar " << i;
                EXPECT_EQ(bar->value(), 0) << "a stored session opens at its top";
                // The reader goes down; the next session still opens at its top.
                bar->setValue(bar->maximum() / 2);
                // Only b's places are kept, because b is the session still shown after the loop.
                if (id == b)
                    places.push_back(bar->value());
            }
        }
        // The shown session's text arriving again leaves the reader's place.
        // Laying the text out again may change the columns' heights by a line
        // (a scroll bar that comes or goes changes the width), not the place.
        detail->refreshNow();
        settle();
        const std::vector<QScrollBar*> shown = columns();
        ASSERT_EQ(shown.size(), places.size());
        // The place is limited to the new range: with a place of 500 and a maximum that shrank to
        // 480, the bar is expected at 480.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i]->value(), std::min(places[i], shown[i]->maximum())) << "bar " << i;
        // The next round replaces the models this pane points to, so it has to be gone by then.
        pane.reset();
    }
}

// The pane as a person sees it, in its three looks: a session with its
// transcript and briefing, a title being renamed, and an empty library. The
// shots are kept in the folder KR_LIBRARY_SHOTS names.
TEST_F(LibraryPaneTest, Renders) {
    const kit::Screenshots shots("KR_LIBRARY_SHOTS");
    Session stored = *readSession(*library, a);
    stored.briefings[QStringLiteral("auto")] =
        QStringLiteral("## Summary\n\nThe roadmap was discussed.\n\n## Action Items\n\n- Ship it");
    stored.paragraphStarts = {0, 12};
    stored.transcript = QStringLiteral("We talked about the roadmap. Then we went home.\n\n"
                                       "The next day we came back and shipped it.");
    kr::test::settledStore(*library).save(stored);
    // The library is given the same record that was just saved, so that its own copy does not lag
    // behind the store.
    library->settle(stored);
    makePane();
    click(a);
    LibraryDetail* detail = pane->detail();
    detail->refreshNow();
    settle();

    const QImage shown = shots.take(pane.get(), QStringLiteral("library-detail.png"));
    // The checks below use widget positions as pixel positions in the image, which holds only when
    // both have the same size.
    ASSERT_EQ(shown.size(), pane->size());
    ASSERT_TRUE(detail->showsSession());
    // The transcript, the briefing and the list rows are drawn, not left blank.
    QWidget* transcript = detail->sections()->transcriptColumn();
    BriefingPanel* panel = detail->briefingPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(transcript->isVisibleTo(pane.get()));
    ASSERT_TRUE(panel->briefingText()->isVisibleTo(pane.get()));
    // An area left blank has a single colour, while drawn text brings many shades with its
    // smoothed edges. The threshold asks for clearly more than a background and a frame.
    EXPECT_GT(kit::coloursIn(shown, kit::areaOf(transcript, pane.get())), 8);
    EXPECT_GT(kit::coloursIn(shown, kit::areaOf(panel->briefingText(), pane.get())), 8);
    // rowRect is relative to the list's viewport, so it is moved into the pane's coordinates
    // before it is looked up in the shot.
    EXPECT_GT(kit::coloursIn(shown, rowRect(b).translated(
                                        pane->list()->viewport()->mapTo(pane.get(), QPoint(0, 0)))),
              8);
    // The selected row stands out from the one beside it.
    const QPoint listAt = pane->list()->viewport()->mapTo(pane.get(), QPoint(0, 0));
    // Two pixels in from the corner lies the row's background, clear of its edge, so the selection
    // colour is compared and not the text.
    EXPECT_NE(shown.pixel(rowRect(a).translated(listAt).topLeft() + QPoint(2, 2)),
              shown.pixel(rowRect(b).translated(listAt).topLeft() + QPoint(2, 2)));

    doubleClick(c);
    const QImage renaming = shots.take(pane.get(), QStringLiteral("library-renaming.png"));
    ASSERT_TRUE(pane->titleEditor()->field()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->titleEditor()->field()->text(), QStringLiteral("Standup"));
    EXPECT_GT(kit::coloursIn(renaming, kit::areaOf(pane->titleEditor()->field(), pane.get())), 4);
    EXPECT_GT(kit::differingShare(shown, renaming), 0.0);
    // Leaves the rename without saving. Deleting the row with the editor open would store its
    // draft, as the test for a row that leaves shows.
    pane->cancelRename();

    library->deleteSessions({a, b, c});
    settle();
    const QImage empty = shots.take(pane.get(), QStringLiteral("library-empty.png"));
    ASSERT_TRUE(pane->emptyState()->isVisibleTo(pane.get()));
    EXPECT_GT(kit::coloursIn(empty, kit::areaOf(pane->emptyState(), pane.get())), 4)
        << "the empty library says so";
    // The list and the detail both give way to the empty state, so a real share of the picture has
    // to change. For the rename above any difference was enough.
    EXPECT_GT(kit::differingShare(renaming, empty), 0.05);
}

TEST_F(LibraryPaneTest, WithoutALanguageModelAStoredBriefingShowsAndOnlyDraftingIsRefused) {
    Session stored = *readSession(*library, a);
    stored.briefings[QStringLiteral("auto")] =
        QStringLiteral("## Summary\n\nThe roadmap was discussed.\n\n## Action Items\n\n- Ship it");
    kr::test::settledStore(*library).save(stored);
    library->settle(stored);
    // The notice is shared by the whole process, so it has to be cleared at the end or later tests
    // would see it.
    ModelAdvice::setLanguageModelNotice(
        QStringLiteral("The language model (“insight”) is not installed."));
    // Both objects are built without an engine and live in this body, so the pane has to be reset
    // before it ends.
    EngineCoordinator noEngine{nullptr};
    LibraryBriefingState noModel{nullptr, 40000};
    noModel.setCoordinator(&noEngine);
    noModel.setLibrary(library.get());
    makePane(false, &noModel, &noEngine);
    LibraryDetail* detail = pane->detail();
    SessionSectionsWidget* sections = detail->sections();

    click(a);
    detail->refreshNow();
    settle();
    BriefingPanel* panel = detail->briefingPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(sections->noBriefingNotice()->isVisibleTo(pane.get()));
    EXPECT_TRUE(panel->isVisibleTo(pane.get())) << "the stored briefing shows";
    EXPECT_TRUE(panel->briefingText()->isVisibleTo(pane.get()));
    EXPECT_TRUE(panel->briefingText()->text().contains(u"The roadmap was discussed."));
    // Reading and copying work on stored text and need no model, so they stay available. Only the
    // controls that would start a draft are gone.
    EXPECT_TRUE(panel->copyButton()->isVisibleTo(pane.get()));
    // Where a new draft would be asked for: the notice, no Generate.
    EXPECT_FALSE(panel->generateButton()->isVisibleTo(pane.get()));
    EXPECT_FALSE(panel->typePicker()->isVisibleTo(pane.get()));
    EXPECT_TRUE(panel->noModelNotice()->isVisibleTo(pane.get()));
    EXPECT_EQ(panel->noModelNotice()->text(), ModelAdvice::languageModelNotice());
    // The picture is saved only when the variable names a folder. It is for looking at, and no
    // check depends on it.
    if (const QString folder = qEnvironmentVariable("KR_LIBRARY_SHOTS"); !folder.isEmpty())
        pane->grab().save(folder + "/library-no-model-briefing.png");

    // A session with no briefing: only the notice.
    click(b);
    detail->refreshNow();
    settle();
    EXPECT_TRUE(sections->noBriefingNotice()->isVisibleTo(pane.get()));
    EXPECT_EQ(sections->noBriefingNotice()->text(), ModelAdvice::languageModelNotice());
    // The panel may be absent altogether or just hidden; either is accepted.
    EXPECT_FALSE(detail->briefingPanel() && detail->briefingPanel()->isVisibleTo(pane.get()));
    // The pane goes first, as it still points to noModel and noEngine. TearDown would come after
    // both were destroyed.
    pane.reset();
    ModelAdvice::setLanguageModelNotice({});
}

TEST_F(LibraryPaneTest, GenerateLeaveAndComeBackThenTheDraftNamesAndBriefsItsOwnSession) {
    makePane();
    click(b);
    LibraryDetail* detail = pane->detail();
    ASSERT_NE(detail->briefingPanel(), nullptr);
    QTest::mouseClick(detail->briefingPanel()->generateButton(), Qt::LeftButton);
    // Settling does not move the fake clock, so the draft cannot finish and is still generating
    // when the test looks at it.
    settle();
    InsightViewModel* drafting = briefings.shown();
    ASSERT_TRUE(drafting->isGenerating());

    // To C and back: the same model, still drafting, in the panel again.
    click(c);
    EXPECT_NE(briefings.shown(), drafting);
    click(b);
    // Comparing the pointers shows that the running model was kept while c was shown. A new model
    // with the same text would not pass.
    EXPECT_EQ(briefings.shown(), drafting);
    EXPECT_TRUE(drafting->isGenerating());
    detail->refreshNow();
    EXPECT_TRUE(detail->briefingPanel()->stopButton()->isVisibleTo(detail));

    // It finishes while C is shown.
    click(c);
    // A draft that runs out of sight is parked under its session and disappears from there when it
    // ends. Driving the clock delivers the two scripted pieces, due at ticks 1 and 4, which join
    // to "The team agreed."
    ASSERT_TRUE(driveUntil(*engine, [&] { return briefings.parked(b) == nullptr; }));
    EXPECT_EQ(library->selection(), c);
    const Session stored = *readSession(*library, b);
    // b still had its default title, so the draft was free to name it.
    EXPECT_EQ(stored.title, "Budget Review");
    ASSERT_TRUE(stored.briefings.count("auto"));
    EXPECT_TRUE(stored.briefings.at("auto").contains("The team agreed."));
    settle();
    const auto writes = store->writesOf(b);
    // One write for the title and at least one for the briefing. The front and the back of the log
    // give their order.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front().title, "Budget Review") << "the title is written first";
    EXPECT_EQ(writes.front().briefings.count("auto"), 0u);
    EXPECT_EQ(writes.back().briefings.count("auto"), 1u);
    // c was on screen when the draft ended, so a result filed under the shown session would turn
    // up here.
    EXPECT_TRUE(store->writesOf(c).empty());
    // The list shows the new title.
    EXPECT_EQ(
        pane->rowsModel()->data(pane->rowsModel()->index(pane->rowsModel()->rowOf(b))).toString(),
        "Budget Review");
}

TEST_F(LibraryPaneTest, ATranslationIsWrittenOncePerFinishedPassIntoItsOwnSession) {
    Session stored = *readSession(*library, a);
    stored.briefings[QStringLiteral("auto")] = QStringLiteral("## Summary\n\nRoadmap talk.");
    kr::test::settledStore(*library).save(stored);
    library->settle(stored);
    // Drops the save made above, so that the counts below start at zero.
    store->writes.clear();
    // Set before the pane is built, so that the translation models start with French as their
    // target.
    defaults->set(settings::lastTargetLanguage.key(), QStringLiteral("fr"));
    // The fake system translation: the text in upper case, tagged with the target.
    service.backend->setResponder(
        [](const QString& text, const TranslationLanguage&, const TranslationLanguage& target) {
            return text.toUpper() + QStringLiteral(" [") + target.identifier() + u']';
        });
    makePane(true);
    // Counts how often the stored translation changed from one write to the next, not the writes
    // themselves. A write for the briefing that repeats the same transcript adds nothing, while an
    // emptied transcript between two full ones would add one and give the fault away.
    const auto transcriptWrites = [&](const QUuid& id) {
        int n = 0;
        std::optional<QString> last;
        for (const Session& s : store->writesOf(id)) {
            if (s.translatedTranscript != last)
                ++n;
            last = s.translatedTranscript;
        }
        return n;
    };
    // The same count for the briefing. A missing entry reads as an empty string, so writes made
    // before the first translated briefing are not counted.
    const auto briefingWrites = [&](const QUuid& id) {
        int n = 0;
        QString last;
        for (const Session& s : store->writesOf(id)) {
            const auto it = s.translatedBriefings.find(QStringLiteral("auto"));
            const QString now = it != s.translatedBriefings.end() ? it->second : QString();
            if (now != last)
                ++n;
            last = now;
        }
        return n;
    };

    click(a);
    translation::TranslationModel& transcript = libraryTx->transcript();
    ASSERT_TRUE(processEventsUntil([&] {
        return kr::test::readSession(*library, a).value().translatedTranscript.has_value() &&
               !kr::test::readSession(*library, a).value().translatedBriefings.empty();
    }));
    settle();
    EXPECT_EQ(kr::test::readSession(*library, a).value().translatedTranscript,
              "WE TALKED ABOUT THE ROADMAP. THEN WE WENT HOME. [fr]");
    EXPECT_EQ(kr::test::readSession(*library, a).value().translationTarget, "fr");
    EXPECT_EQ(transcriptWrites(a), 1);
    EXPECT_EQ(briefingWrites(a), 1);
    const size_t before = store->writesOf(a).size();
    // One write comes from the transcript's pass and one from the briefing's.
    EXPECT_EQ(before, 2u) << "one write per finished pass";

    // A new target: the models empty out (nothing written), translate anew,
    // and each finished pass is written once, with the new pair.
    transcript.setTarget(TranslationLanguage(QStringLiteral("de")));
    EXPECT_EQ(libraryTx->insight().target().identifier(), "de") << "the briefing follows";
    // The new target can appear with the first of the two writes, so the wait also asks for two
    // more of them. Otherwise the exact count below could be taken too early.
    ASSERT_TRUE(processEventsUntil([&] {
        return kr::test::readSession(*library, a).value().translationTarget ==
                   QStringLiteral("de") &&
               writesOf(a) >= before + 2;
    }));
    settle();
    EXPECT_EQ(store->writesOf(a).size(), before + 2);
    const QString whole = QStringLiteral("WE TALKED ABOUT THE ROADMAP. THEN WE WENT HOME. [%1]");
    const std::vector<Session> writes = store->writesOf(a);
    // Starts at the first write after the change of target. French is still allowed there, since
    // the briefing may finish first and be saved beside the old transcript.
    for (size_t i = before; i < writes.size(); ++i) {
        const Session& w = writes[i];
        EXPECT_TRUE(w.translatedTranscript == whole.arg("fr") ||
                    w.translatedTranscript == whole.arg("de"))
            << "never a part of a translation, never an emptied one";
    }
    EXPECT_EQ(kr::test::readSession(*library, a).value().translatedTranscript, whole.arg("de"));
    EXPECT_EQ(kr::test::readSession(*library, a).value().translatedBriefings.at("auto"),
              "## SUMMARY\n\nROADMAP TALK. [de]");
    EXPECT_EQ(transcriptWrites(a), 2);
    EXPECT_EQ(briefingWrites(a), 2);

    // A pass of A that ends after C is shown writes nothing into C, and C's
    // own pass is written into C.
    service.backend->setDelay([](int, const QString&) { return std::chrono::milliseconds(80); });
    // With the delay of 80 ms, the Spanish pass is still on its way when the next line leaves a.
    transcript.setTarget(TranslationLanguage(QStringLiteral("es")));
    click(c);
    ASSERT_TRUE(processEventsUntil([&] {
        return kr::test::readSession(*library, c).value().translatedTranscript.has_value();
    }));
    // Well beyond the 80 ms delay, so a late result of a's pass would have arrived and shown up in
    // the log.
    QTest::qWait(200);
    settle();
    // c gets French, the target set at the start of the test, and neither the German nor the
    // Spanish chosen while a was shown.
    EXPECT_EQ(kr::test::readSession(*library, c).value().translatedTranscript,
              "SHORT STANDUP TODAY. [fr]");
    // A is no longer shown, so the library may hold it no longer: what the
    // store last had of it counts.
    ASSERT_FALSE(store->writesOf(a).empty());
    EXPECT_NE(store->writesOf(a).back().translationTarget, QStringLiteral("es"));
    for (const Session& w : store->writesOf(c))
        EXPECT_EQ(w.translatedTranscript, "SHORT STANDUP TODAY. [fr]");

    // Switched off: nothing more is written.
    settle();
    // Counts the writes of all sessions, so a stray write into any of them is noticed.
    const size_t writesOff = store->writes.size();
    settings->setEnabled(false);
    // A new target would start another pass if translation were on, as it did above. The wait
    // again outlasts the delay.
    transcript.setTarget(TranslationLanguage(QStringLiteral("it")));
    QTest::qWait(200);
    settle();
    EXPECT_EQ(store->writes.size(), writesOff);
}

TEST_F(LibraryPaneTest, AnotherSessionKeepsTheQueryFromTheFirstMatchAndForgetsTheChosenType) {
    makePane();
    click(a);
    LibraryDetail* detail = pane->detail();
    TranscriptSearchModel* search = detail->sections()->transcriptSearch();
    TranscriptSearchModel* briefingSearch = detail->sections()->briefingSearch();
    search->setQuery(QStringLiteral("the"));
    // Moves off the first match, so that the return to step 0 below is a visible change. The
    // briefing search stays at its first match for the opposite case.
    search->setStep(2);
    briefingSearch->setQuery(QStringLiteral("x"));
    int briefingSteps = 0;
    QObject::connect(briefingSearch, &TranscriptSearchModel::stepChanged, [&] { ++briefingSteps; });
    // The selection is set and the signal then sent by hand, as if a person had used the picker.
    // The assertion after it makes sure that the detail really took the type over before the
    // switch is tested.
    detail->briefingPanel()->setTypeSelection(RecordingType::lecture);
    emit detail->briefingPanel()->typeSelectionChanged(RecordingType::lecture);
    ASSERT_EQ(detail->briefingType(), RecordingType::lecture);

    click(b);
    EXPECT_EQ(search->query(), "the");
    EXPECT_EQ(search->step(), 0);
    EXPECT_EQ(briefingSteps, 0) << "a step already at the first match is left alone";
    EXPECT_FALSE(detail->briefingType().has_value());
    EXPECT_FALSE(detail->briefingPanel()->typeSelection().has_value());
    // The translation and the briefing state have to move to the new session together with the
    // search.
    EXPECT_EQ(libraryTx->sessionID(), b);
    EXPECT_EQ(briefings.sessionID(), b);
}

TEST_F(LibraryPaneTest, TheExportMenuGetsTheShownSessionAndTheDeleteButtonMovesTheSelection) {
    Session stored = *readSession(*library, c);
    stored.briefings[QStringLiteral("auto")] = QStringLiteral("Auto briefing");
    // A second kind of briefing, so the test can tell that the menu takes the "auto" one and not
    // just any that is stored.
    stored.briefings[QStringLiteral("other")] = QStringLiteral("Another kind");
    stored.translatedBriefings[QStringLiteral("auto")] = QStringLiteral("Briefing traduit");
    stored.translatedTranscript = QStringLiteral("Réunion courte.");
    stored.translationTarget = QStringLiteral("fr");
    kr::test::settledStore(*library).save(stored);
    library->settle(stored);
    makePane();
    click(c);
    const auto& model = pane->detail()->exportMenu()->model();
    EXPECT_EQ(model.document().title, "Standup");
    EXPECT_EQ(model.document().briefing, "Auto briefing");
    EXPECT_EQ(model.document().translatedBriefing, "Briefing traduit");
    EXPECT_EQ(model.document().targetLanguage, "fr");
    EXPECT_TRUE(model.canExportTranslation());
    // b has neither a translation nor a briefing, so anything left over from c would show in the
    // menu's document.
    click(b);
    EXPECT_FALSE(pane->detail()->exportMenu()->model().canExportTranslation());
    EXPECT_FALSE(pane->detail()->exportMenu()->model().document().briefing.has_value());

    EXPECT_EQ(pane->detail()->deleteAction()->toolTip(), "Move this session to Recently Deleted");
    pane->detail()->deleteAction()->trigger();
    settle();
    EXPECT_EQ(pane->rowsModel()->rowOf(b), -1);
    EXPECT_EQ(library->deletedSessions().size(), 1u);
}

TEST_F(LibraryPaneTest, RefineControlsFollowTheGateAndAStopPressedTwiceEndsTheRefineOnce) {
    makePane(true);
    click(a);
    LibraryUpkeep* upkeep = pane->detail()->upkeep();
    // The refine works on a finished translation, so the gate is looked at only once one is
    // stored.
    ASSERT_TRUE(processEventsUntil([&] {
        return kr::test::readSession(*library, a).value().translatedTranscript.has_value();
    }));
    // A snapshot: its flags keep the values of this moment, so the later checks ask the upkeep
    // again. Its start function is still used further down.
    RefineControls controls = upkeep->refineControls();
    EXPECT_TRUE(controls.isAvailable);
    EXPECT_FALSE(controls.isRunning);
    EXPECT_EQ(controls.progressUnit, RefineUnit::paragraphs);
    EXPECT_EQ(upkeep->briefingRefineControls().progressUnit, RefineUnit::lines);
    EXPECT_FALSE(upkeep->briefingRefineControls().isAvailable) << "no briefing to refine";

    // A draft of the shown session's briefing closes the gate.
    briefings.shown()->generate(kr::test::readSession(*library, a).value().transcript, std::nullopt,
                                QStringLiteral("en"));
    // Lets the new draft be noticed without moving the clock, so it is still running when the gate
    // is checked.
    settle();
    EXPECT_FALSE(upkeep->refineControls().isAvailable);
    // Stopping is asynchronous and ends only as the fake clock moves on, so it is launched first
    // and then driven until it is done.
    auto stopping = launch(briefings.stopDrafts());
    ASSERT_TRUE(driveUntil(*engine, [&] { return stopping->done; }));
    EXPECT_TRUE(upkeep->refineControls().isAvailable);

    controls.start();
    ASSERT_TRUE(upkeep->refineControls().isRunning);
    // Kept to compare with the number of the next refine, which has to be higher.
    const auto first = libraryTx->transcriptRefineGeneration();
    // Both stops are sent before the clock moves, so the second arrives while the first is still
    // ending the refine.
    upkeep->refineControls().stop();
    upkeep->refineControls().stop();
    ASSERT_TRUE(driveUntil(*engine, [&] { return !libraryTx->isRefiningTranscript(); }));
    EXPECT_FALSE(upkeep->refineControls().isRunning);

    // A stop that ends after a new refine started leaves the new one alone.
    controls.start();
    const auto second = libraryTx->transcriptRefineGeneration();
    // Both numbers are checked for presence before they are compared. A higher one proves that a
    // new refine started and the old one was not resumed.
    ASSERT_TRUE(second && first && *second > *first);
    EXPECT_TRUE(upkeep->refineControls().isRunning);
    // The second refine runs to its end, so none is left at work when the fixture is taken down.
    ASSERT_TRUE(driveUntil(*engine, [&] { return !libraryTx->isRefiningTranscript(); }));
}
