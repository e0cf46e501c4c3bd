// The Recently Deleted pane on screen: rows in the stored order, the
// confirmation before anything is deleted for good, and the empty state.
#include "../kit/Screenshots.h"
#include "../library/LibraryTestSupport.h"
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRCore/Settings.h"
#include "deleted/DeletedRowsModel.h"
#include "deleted/RecentlyDeletedPane.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::day;

namespace {

// Three sessions in Recently Deleted, each with its recording, and the pane
// over them with its sort stored as "length.ascending".
class RecentlyDeletedPaneTest : public ::testing::Test {
protected:
    // Saves the sessions before the library takes the store, and the sort before the pane is
    // built, so the pane's first rows already follow both. The library's date and the rows' clock
    // both stand at day 100: deletions on days 90, 95 and 99 leave 20, 25 and 29 of the 30 days.
    void SetUp() override {
        auto store = folders.objectStore();
        const struct {
            const QUuid& id;
            const char* title;
            double duration;
            double deletedAt;
        } sessions[] = {
            {long_, "Quarterly planning", 5400, 90 * day},
            {short_, "Standup", 300, 95 * day},
            {middle, "Interview with Ana", 1800, 99 * day},
        };
        for (const auto& s : sessions) {
            // Spaces become hyphens, so "Interview with Ana" is stored with
            // Interview-with-Ana.wav, the file name a later test looks for.
            const QString wav = QString::fromLatin1(s.title).replace(u' ', u'-') + ".wav";
            ASSERT_TRUE(test::writeWav(folders.recording(wav)));
            Session r = test::record(s.id, 10, QString::fromLatin1(s.title), "words", wav);
            r.duration = s.duration;
            r.deletedAt = Date{s.deletedAt};
            store->save(r);
        }
        // The store is moved into the library and can't be used here afterwards; the tests read
        // sessions back through the library.
        library = std::make_unique<LibraryViewModel>(std::move(store), Date{100 * day});
        defaults->set(settings::recentlyDeletedSort.key(), QStringLiteral("length.ascending"));
        pane = std::make_unique<RecentlyDeletedPane>(*library, defaults);
        pane->rowsModel()->setClock([] { return Date{100 * day}; });
        pane->resize(900, 400);
        pane->show();
        // Handles the events pending after show(), so that the tests find the rows laid out.
        QCoreApplication::processEvents();
    }

    // Reads the titles from the table's own model and not from the library, so they come in the
    // order shown.
    QStringList shownTitles() const {
        QStringList out;
        auto* model = pane->table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }
    QString cell(int row, int column) const {
        return pane->table()->model()->index(row, column).data().toString();
    }
    // Takes row numbers of the order shown at the time, not of the list in SetUp(): by ascending
    // length row 0 is Standup, row 1 the interview and row 2 the planning. The selection is
    // cleared first, so a call replaces what was selected.
    void selectRows(std::initializer_list<int> rows) {
        auto* table = pane->table();
        table->clearSelection();
        for (int r : rows)
            table->selectionModel()->select(table->model()->index(r, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
    }
    // Finds a button by its visible text, so callers pass the translated word; null when the box
    // has no such button.
    QAbstractButton* button(QMessageBox* box, const QString& text) const {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // The recordings left once the library's store calls are done.
    int wavFiles() {
        // A recording may still be waiting for its removal after its row has gone, so a count
        // taken before the store's calls are done could be too high.
        kr::test::settleLibrary(*library);
        return static_cast<int>(QDir(folders.recordings()).entryList({"*.wav"}).size());
    }

    // Declared before the library and the pane, and so destroyed after them: the pane is built on
    // the library, and the library's store works in these folders.
    test::LibraryFolders folders;
    const QUuid long_ = QUuid::createUuid();
    const QUuid short_ = QUuid::createUuid();
    const QUuid middle = QUuid::createUuid();
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    std::unique_ptr<LibraryViewModel> library;
    std::unique_ptr<RecentlyDeletedPane> pane;
};

} // namespace

TEST_F(RecentlyDeletedPaneTest, ShowsTheRowsInTheStoredOrderWithTheirCells) {
    EXPECT_FALSE(pane->showsEmptyState());
    EXPECT_EQ(shownTitles(), (QStringList{"Standup", "Interview with Ana", "Quarterly planning"}));
    // Column 2 is the length: 300 s reads 0:05:00 and 5400 s reads 1:30:00.
    EXPECT_EQ(cell(0, 2), u"0:05:00");
    EXPECT_EQ(cell(2, 2), u"1:30:00");
    EXPECT_FALSE(cell(0, 1).isEmpty());
    // These texts are worded in the interface language, so they are compared only under an English
    // one.
    if (InterfaceLanguage::code() == u"en") {
        // Deleted 5, 1 and 10 days before now.
        EXPECT_EQ(cell(0, 3), u"25 days");
        EXPECT_EQ(cell(1, 3), u"29 days");
        EXPECT_EQ(cell(2, 3), u"20 days");
        EXPECT_EQ(pane->table()->model()->headerData(3, Qt::Horizontal).toString(), u"Days Left");
        EXPECT_EQ(pane->statusLabel()->text(),
                  QStringLiteral("3 sessions \u00B7 Kept for 30 days, then deleted permanently"));
    }
    // The role may carry a vertical flag as well, so only the horizontal part is compared.
    EXPECT_EQ(pane->table()->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignTrailing);
    // Clicking a column header stores the new sort and sorts anew.
    QHeaderView* header = pane->table()->horizontalHeader();
    // setSortIndicator() emits the same sortIndicatorChanged signal that a click on the header
    // leads to, without the need for a mouse position.
    header->setSortIndicator(0, Qt::DescendingOrder);
    EXPECT_EQ(defaults->stringValue(settings::recentlyDeletedSort.key()),
              QStringLiteral("name.descending"));
    EXPECT_EQ(shownTitles(), (QStringList{"Standup", "Quarterly planning", "Interview with Ana"}));
    EXPECT_EQ(pane->sortKey(), QStringLiteral("name.descending"));
    // The maximum width of a column holds.
    header->resizeSection(2, 400);
    // The 400 asked for is cut to the column's limit.
    EXPECT_EQ(header->sectionSize(2), 110);
}

TEST_F(RecentlyDeletedPaneTest, DeleteNowAsksFirstCancelKeepsAndDeleteRemovesTheRecording) {
    // With nothing selected only emptying is possible, as it needs rows but no selection.
    EXPECT_FALSE(pane->action(RecentlyDeletedAction::deleteNow)->isEnabled());
    EXPECT_FALSE(pane->action(RecentlyDeletedAction::restore)->isEnabled());
    EXPECT_TRUE(pane->action(RecentlyDeletedAction::empty)->isEnabled());
    selectRows({1});
    // Row 1 is the 1800 s interview; selecting it in the table has to reach the library as that
    // session's id, since the actions work on the library's selection.
    EXPECT_EQ(library->deletedSelection(), QSet<QUuid>{middle});
    EXPECT_TRUE(pane->action(RecentlyDeletedAction::deleteNow)->isEnabled());
    if (InterfaceLanguage::code() == u"en") {
        EXPECT_EQ(pane->statusLabel()->text(),
                  QStringLiteral("1 of 3 selected \u00B7 Kept for 30 days, then deleted "
                                 "permanently"));
    }

    pane->action(RecentlyDeletedAction::deleteNow)->trigger();
    // trigger() returns while the box is open, so the question does not block the test and is
    // answered by the clicks below.
    QMessageBox* box = pane->confirmation();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // Compared twice: with the title made from the library's waiting request, and with the wording
    // for a single session.
    EXPECT_EQ(box->text(), RecentlyDeletedPane::purgeTitle(library->purgeRequest()));
    EXPECT_EQ(box->text(),
              KestrelRoom::tr("Are you sure you want to delete this session permanently?"));
    EXPECT_EQ(box->informativeText(), RecentlyDeletedPane::purgeMessage());
    ASSERT_EQ(box->buttons().size(), 2);
    QAbstractButton* cancel = button(box, KestrelRoom::tr("Cancel"));
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(button(box, KestrelRoom::tr("Delete")));

    // Cancel keeps the session and leaves nothing waiting.
    cancel->click();
    // Gives the closed box a turn of the event loop before the pane is asked whether it still has
    // one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->confirmation());
    EXPECT_FALSE(library->purgeRequest());
    EXPECT_EQ(shownTitles().size(), 3);
    EXPECT_EQ(wavFiles(), 3);

    // Delete removes the session and its recording.
    pane->action(RecentlyDeletedAction::deleteNow)->trigger();
    // Fetched again, as the earlier pointer belongs to the cancelled question.
    box = pane->confirmation();
    ASSERT_TRUE(box);
    button(box, KestrelRoom::tr("Delete"))->click();
    QCoreApplication::processEvents();
    // The session itself is gone from the library, not just its row from the table.
    EXPECT_FALSE(kr::test::readSession(*library, middle));
    EXPECT_EQ(shownTitles(), (QStringList{"Standup", "Quarterly planning"}));
    EXPECT_EQ(wavFiles(), 2);
    EXPECT_FALSE(QFile::exists(folders.recording("Interview-with-Ana.wav")));
    // The purged id leaves the selection too, otherwise Delete Now would stay enabled for a
    // session that no longer exists.
    EXPECT_TRUE(library->deletedSelection().isEmpty());
    EXPECT_FALSE(pane->action(RecentlyDeletedAction::deleteNow)->isEnabled());

    // The rest by the Delete key: the title counts them; then the empty state.
    selectRows({0, 1});
    pane->table()->setFocus();
    QTest::keyClick(pane->table(), Qt::Key_Delete);
    box = pane->confirmation();
    ASSERT_TRUE(box);
    // Rows 0 and 1 are Standup and the planning now that the interview has gone from between them,
    // so the request expected here holds those two ids.
    EXPECT_EQ(box->text(), RecentlyDeletedPane::purgeTitle(
                               LibraryViewModel::PurgeRequest::sessions({short_, long_})));
    button(box, KestrelRoom::tr("Delete"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->showsEmptyState());
    EXPECT_EQ(wavFiles(), 0);
    EXPECT_FALSE(pane->action(RecentlyDeletedAction::empty)->isEnabled());
}

TEST_F(RecentlyDeletedPaneTest, DeleteAllAsksForEverythingAndRestoreNeedsNoConfirmation) {
    selectRows({0});
    pane->action(RecentlyDeletedAction::restore)->trigger();
    // Restoring clears the deletion date and keeps the session, which is why it needs no question.
    EXPECT_FALSE(kr::test::readSession(*library, short_)->deletedAt);
    EXPECT_FALSE(pane->confirmation());
    EXPECT_EQ(shownTitles().size(), 2);

    pane->action(RecentlyDeletedAction::empty)->trigger();
    QMessageBox* box = pane->confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(),
              RecentlyDeletedPane::purgeTitle(LibraryViewModel::PurgeRequest::everything()));
    // The button for emptying reads "Delete All" and not "Delete", so finding it by its text also
    // shows that the right question is open.
    QAbstractButton* all = button(box, KestrelRoom::tr("Delete All"));
    ASSERT_TRUE(all);
    // Dismissing is cancelling.
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(library->purgeRequest());
    EXPECT_EQ(shownTitles().size(), 2);

    pane->action(RecentlyDeletedAction::empty)->trigger();
    button(pane->confirmation(), KestrelRoom::tr("Delete All"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->showsEmptyState());
    // Only the two sessions still deleted are purged: the restored Standup can be read, and the
    // one recording left is its own.
    EXPECT_TRUE(kr::test::readSession(*library, short_));
    EXPECT_EQ(wavFiles(), 1);
}

TEST_F(RecentlyDeletedPaneTest, TheContextMenuActsOnTheRowsUnderIt) {
    QTableView* table = pane->table();
    // The top of the last row plus its height plus 20 pixels lies in the empty space under the
    // rows, where no menu is offered.
    const QPoint below(10, table->rowViewportPosition(2) + table->rowHeight(2) + 20);
    EXPECT_TRUE(pane->contextActions(below).isEmpty());

    // Rows 0 and 2 are Standup and the planning. The menu is opened on row 2, inside the
    // selection, so its actions take both sessions.
    selectRows({0, 2});
    const QPoint onSelected(10, table->rowViewportPosition(2) + 2);
    QList<QAction*> actions = pane->contextActions(onSelected);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(),
              RecentlyDeletedActions::menuTitle(RecentlyDeletedAction::restore));
    EXPECT_EQ(actions[1]->text(),
              RecentlyDeletedActions::menuTitle(RecentlyDeletedAction::deleteNow));
    actions[1]->trigger();
    EXPECT_EQ(library->purgeRequest(), LibraryViewModel::PurgeRequest::sessions({short_, long_}));
    // Withdrawing the request in the library closes the box as well: the pane follows the
    // library's request, whoever changes it.
    library->setPurgeRequest(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->confirmation());
    // The actions belong to the caller, so they are freed before the list is filled again.
    qDeleteAll(actions);

    // A row outside the selection: only that row.
    const QPoint onOther(10, table->rowViewportPosition(1) + 2);
    actions = pane->contextActions(onOther);
    ASSERT_EQ(actions.size(), 2);
    actions[0]->trigger();
    EXPECT_FALSE(kr::test::readSession(*library, middle)->deletedAt);
    // Standup is still deleted although it was selected: the action took the row under the pointer
    // and left the selection alone.
    EXPECT_TRUE(kr::test::readSession(*library, short_)->deletedAt);
    qDeleteAll(actions);
}

TEST_F(RecentlyDeletedPaneTest, DaysLeftCountOnWhenTheWindowIsActivatedAgain) {
    Date now{100 * day};
    // The clock reads the local variable by reference, so assigning to it moves the time the rows
    // are counted from.
    pane->rowsModel()->setClock([&now] { return now; });
    // The cells below are read from row 1, so the interview has to be there: deleted on day 99, it
    // has 29 days left on day 100.
    ASSERT_EQ(shownTitles().indexOf(u"Interview with Ana"), 1);
    EXPECT_EQ(cell(1, 3), RecentlyDeletedPane::daysLeftLabel(29));
    now = Date{102 * day};
    EXPECT_EQ(cell(1, 3), RecentlyDeletedPane::daysLeftLabel(29)) << "nothing counts on its own";
    QEvent activation(QEvent::ActivationChange);
    // The window system may refuse the activation, so the event is also sent by hand and the new
    // count is checked only if the window really is active. On day 102 three days have passed,
    // which leaves 27.
    pane->activateWindow();
    QApplication::sendEvent(pane.get(), &activation);
    if (pane->isActiveWindow())
        EXPECT_EQ(cell(1, 3), RecentlyDeletedPane::daysLeftLabel(27));
    else
        GTEST_SKIP() << "the platform does not activate windows";
}

// The pane as a person sees it: the deleted sessions with one selected, then
// the empty bin. The shots are kept in the folder KR_DELETED_SHOTS names.
TEST_F(RecentlyDeletedPaneTest, Renders) {
    const kr::test::kit::Screenshots shots("KR_DELETED_SHOTS");
    selectRows({1});
    QCoreApplication::processEvents();
    const QImage listed = shots.take(pane.get(), QStringLiteral("recently-deleted.png"));
    // Equal sizes mean one image pixel for each unit of the pane, so widget positions can serve as
    // pixel positions below.
    ASSERT_EQ(listed.size(), pane->size());
    QTableView* table = pane->table();
    ASSERT_TRUE(table->isVisibleTo(pane.get()));
    // Row positions count from the table's viewport and the image from the pane's corner; this
    // offset turns one into the other.
    const QPoint at = table->viewport()->mapTo(pane.get(), QPoint(0, 0));
    const auto rowArea = [&](int row) {
        return QRect(0, table->rowViewportPosition(row), table->viewport()->width(),
                     table->rowHeight(row))
            .translated(at);
    };
    // Every row is drawn with its text; the selected one stands out.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        EXPECT_GT(kr::test::kit::coloursIn(listed, rowArea(row)), 8) << "row " << row;
    // One pixel in from the corner is background rather than text, so the selected row 1 has to
    // differ from row 0 there.
    EXPECT_NE(listed.pixel(rowArea(1).topLeft() + QPoint(1, 1)),
              listed.pixel(rowArea(0).topLeft() + QPoint(1, 1)));

    // Purges straight through the library, without the question, as only the picture of the empty
    // pane matters here.
    library->purgeAllDeleted();
    QCoreApplication::processEvents();
    const QImage empty = shots.take(pane.get(), QStringLiteral("recently-deleted-empty.png"));
    ASSERT_TRUE(pane->emptyState()->isVisibleTo(pane.get()));
    // An area with nothing drawn in it would have a single colour; more than four show that there
    // is content.
    EXPECT_GT(
        kr::test::kit::coloursIn(empty, kr::test::kit::areaOf(pane->emptyState(), pane.get())), 4)
        << "the empty bin says so";
    // Guards against a second shot that still shows the old rows.
    EXPECT_GT(kr::test::kit::differingShare(listed, empty), 0.05);
}
