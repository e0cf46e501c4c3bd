// The library's rows, selection, cache, settling, copying and renaming.
#include "LibraryTestSupport.h"
#include "library/SessionTitleCleaning.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::idsOf;
using kr::test::record;
using kr::test::settleLibrary;

namespace {

// Starts each test with one active, one deleted and one pending session. Their dates 10, 20 and 30
// fix the row order, so `a` is at index 2 of `sessions()` throughout these tests.
class LibraryModelTest : public ::testing::Test {
protected:
    // Rows newest first: c (pending), b (deleted), a.
    void SetUp() override {
        // The records are saved before the counting store wraps this one, so they do not go
        // through its counters.
        auto inner = folders.objectStore();
        inner->save(record(a, 10, "A", "alpha"));
        Session sb = record(b, 20, "B", "beta");
        sb.deletedAt = Date{25};
        inner->save(sb);
        Session sc = record(c, 30, "C", "gamma");
        sc.isPending = true;
        inner->save(sc);
        auto counting = std::make_unique<test::CountingStore>(std::move(inner));
        // Taken before the move, because the model owns the store afterwards. The pointer is good
        // only as long as `model` is.
        store = counting.get();
        model = std::make_unique<LibraryViewModel>(std::move(counting), Date{100});
    }

    test::LibraryFolders folders;
    const QUuid a = newUuid(), b = newUuid(), c = newUuid();
    test::CountingStore* store = nullptr;
    std::unique_ptr<LibraryViewModel> model;
};

} // namespace

TEST_F(LibraryModelTest, RowsAreTheStoresInItsOrderAndTheListShowsOnlyActiveOnes) {
    EXPECT_EQ(idsOf(model->sessions()), (std::vector<QUuid>{c, b, a}));
    // The pending and the deleted session have accessors of their own, so of three rows just `a`
    // counts as active.
    EXPECT_EQ(idsOf(model->activeSessions()), std::vector<QUuid>{a});
    ASSERT_TRUE(model->pendingSession());
    EXPECT_EQ(model->pendingSession()->id, c);
    EXPECT_EQ(idsOf(model->deletedSessions()), std::vector<QUuid>{b});
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->selected());
    EXPECT_TRUE(model->ok());
    EXPECT_FALSE(model->isOnFallbackStore());
}

TEST_F(LibraryModelTest, TheSelectionShowsItsRecordAndIsReadOnlyWhenItChanges) {
    QSignalSpy selection(model.get(), &LibraryViewModel::selectionChanged);
    QSignalSpy selected(model.get(), &LibraryViewModel::selectedChanged);
    model->setSelection(a);
    // The record arrives through the library's store calls, so the detail can be checked only once
    // they have settled.
    ASSERT_TRUE(settleLibrary(*model));
    ASSERT_TRUE(model->selected());
    EXPECT_EQ(model->selected()->transcript, QStringLiteral("alpha"));
    EXPECT_EQ(selection.size(), 1);
    EXPECT_EQ(selected.size(), 1);

    // Tests compare the counter with a value taken just before, because constructing the model and
    // earlier steps may have read too.
    const int reads = store->reads;
    model->setSelection(a);
    settleLibrary(*model);
    EXPECT_EQ(store->reads, reads);
    EXPECT_EQ(selection.size(), 1);
    // Held: looking it up again does not reach the store.
    ASSERT_TRUE(model->session(a));
    EXPECT_EQ(model->session(a)->title, QStringLiteral("A"));
    EXPECT_EQ(store->reads, reads);

    // An unknown id still becomes the selection and is announced, but there is no record to show
    // for it. With the first choice of `a` and the clearing below, that makes three selection
    // signals; choosing `a` a second time added none.
    model->setSelection(newUuid());
    settleLibrary(*model);
    EXPECT_FALSE(model->selected());
    model->setSelection(std::nullopt);
    EXPECT_FALSE(model->selected());
    EXPECT_EQ(selection.size(), 3);
}

TEST_F(LibraryModelTest, AMultipleSelectionMovesTheDetailOnlyWhenItLeavesTheSet) {
    const QUuid unknown = newUuid();
    const struct {
        const char* name;
        std::optional<QUuid> before;
        QSet<QUuid> ids;
        std::optional<QUuid> after;
    } cases[] = {
        {"extended around the shown session", a, {a, b, c}, a},
        {"without the shown session: its first row in list order", a, {b, c}, c},
        {"the first row in list order, not hash order", std::nullopt, {a, b}, b},
        {"empty", a, {}, std::nullopt},
        {"only sessions nobody knows", a, {unknown}, std::nullopt},
    };
    // All cases run on one model, so each sets its own starting selection first. For {b, c} with
    // `a` shown, the detail moves to `c`, because the rows run c, b, a.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        model->setSelection(k.before);
        model->setSelectedIDs(k.ids);
        settleLibrary(*model);
        EXPECT_EQ(model->selection(), k.after);
        EXPECT_EQ(model->selected().has_value(), k.after.has_value());
        if (k.after) {
            EXPECT_EQ(model->selected()->id, *k.after);
        }
    }
}

TEST_F(LibraryModelTest, SelectAllTakesOnlyTheListedSessions) {
    // The deleted and pending rows stay out of the set, which leaves `a` alone, and the detail
    // follows to it.
    model->selectAll();
    EXPECT_EQ(model->selectedIDs(), QSet<QUuid>{a});
    EXPECT_EQ(model->selection(), a);
}

TEST_F(LibraryModelTest, SettlingRefreshesCacheDetailAndRowInPlace) {
    model->setSelection(a);
    settleLibrary(*model);
    // The spies are made after the selection has settled, so the signals from loading `a` are not
    // in their counts.
    QSignalSpy rows(model.get(), &LibraryViewModel::sessionsChanged);
    QSignalSpy selected(model.get(), &LibraryViewModel::selectedChanged);

    // An unchanged record changes nothing anyone sees.
    model->settle(*model->session(a));
    EXPECT_EQ(rows.size(), 0);
    EXPECT_EQ(selected.size(), 0);

    // Changed on a copy and handed back: one settled record must reach the row and the detail,
    // with one signal for each.
    Session renamed = *model->session(a);
    renamed.title = QStringLiteral("A2");
    model->settle(renamed);
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(model->sessions()[2].title, QStringLiteral("A2"));
    EXPECT_EQ(model->selected()->title, QStringLiteral("A2"));

    // A record without a row is cached while pending, but never listed.
    Session stray = record(newUuid(), 50, "stray");
    stray.isPending = true;
    model->settle(stray);
    EXPECT_EQ(model->sessions().size(), 3u);
    const int reads = store->reads;
    // The stray was never saved to the store, so an equal record with an unchanged read count can
    // only have come from the cache.
    EXPECT_EQ(model->session(stray.id), stray);
    EXPECT_EQ(store->reads, reads);
}

TEST_F(LibraryModelTest, ReloadKeepsOnlyTheSelectionAndThePendingSessionCached) {
    model->setSelection(a);
    // Three sessions are touched in different ways before the reload: `a` is selected, `c` is
    // pending and gets new text, and `b` is only renamed. The first two must be read again and `b`
    // must not, hence exactly two more reads.
    kr::test::updateRecording(*model, c, QStringLiteral("gamma more"), {0}, 3, std::nullopt);
    model->rename(b, QStringLiteral("B2"));
    ASSERT_TRUE(settleLibrary(*model));
    const int before = store->reads;
    model->reload();
    ASSERT_TRUE(settleLibrary(*model));
    // Read again once each: the selection and the pending session, which
    // the writer wrote before the reload read it.
    EXPECT_EQ(store->reads, before + 2);
    const int reads = store->reads;
    EXPECT_TRUE(model->session(a));
    ASSERT_TRUE(model->session(c));
    EXPECT_EQ(model->session(c)->transcript, QStringLiteral("gamma more"));
    // The lookup answers at once with what is cached. The session still has its row, so an empty
    // answer here means not held, not deleted.
    EXPECT_FALSE(model->session(b)) << "a renamed session is let go once written";
    EXPECT_EQ(store->reads, reads);
}

TEST(SessionTitleCleaning, LineBreaksJoinAndSpacesTrim) {
    // Adjacent line breaks, including a carriage return with its line feed, become one space.
    // Spaces already inside the title are kept, so "a\n  \nb" ends up with four: one for each of
    // the two separated breaks and the two that stood between them. Only the ends are trimmed,
    // wide and non-breaking spaces included.
    const struct {
        const char* typed;
        const char* title;
    } cases[] = {
        {"  a\nb  ", "a b"},
        {"\n  \n", ""},
        {"a\r\nb", "a b"},
        {"a\rb\vc\fd", "a b c d"},
        {"a\u0085b\u2028c\u2029d", "a b c d"},
        {"a\n\n\nb", "a b"},
        {"a\n  \nb", "a    b"},
        {"\t\u00a0\u3000Weekly  sync\u2003\t", "Weekly  sync"},
        {"", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(cleanedSessionTitle(QString::fromUtf8(k.typed)), QString::fromUtf8(k.title))
            << k.typed;
}

TEST_F(LibraryModelTest, RenameStoresTheCleanedTitleOnlyWhenItChanges) {
    // The row changes before the write is done; the store itself is checked only after settling.
    EXPECT_TRUE(model->rename(a, QStringLiteral("  Weekly\nsync  ")));
    EXPECT_EQ(model->sessions()[2].title, QStringLiteral("Weekly sync")) << "shown at once";
    ASSERT_TRUE(settleLibrary(*model));
    EXPECT_EQ(store->inner().session(a)->title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(model->sessions()[2].title, QStringLiteral("Weekly sync"));

    // Three renames are refused: a title that is empty once cleaned, the title it already has, and
    // an id without a row. Each returns false and leaves the save count alone.
    const int saves = store->saves;
    EXPECT_FALSE(model->rename(a, QStringLiteral("\n \n")));
    EXPECT_FALSE(model->rename(a, QStringLiteral("Weekly sync")));
    EXPECT_FALSE(model->rename(newUuid(), QStringLiteral("x")));
    EXPECT_EQ(store->saves, saves);

    // A listed session whose record is gone: nothing is written, so the row
    // shows the old title again.
    store->inner().deleteSessions({a});
    model->rename(a, QStringLiteral("Other"));
    ASSERT_TRUE(settleLibrary(*model));
    EXPECT_EQ(model->sessions()[2].title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(store->saves, saves);
}

TEST_F(LibraryModelTest, CopyJoinsTheSelectedTranscriptsInRowOrder) {
    // A marker text shows whether the clipboard was touched: copying with nothing selected has to
    // leave it as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    model->copySelected();
    settleLibrary(*model);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // Picked a first, then the pending c: rows put c first.
    model->setSelection(a);
    model->setSelectedIDs({a, c});
    model->copySelected();
    settleLibrary(*model);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("gamma\n\nalpha"));

    // The single selection alone when there is no multiple one.
    model->setSelectedIDs({});
    model->setSelection(b);
    model->copySelected();
    settleLibrary(*model);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
}
