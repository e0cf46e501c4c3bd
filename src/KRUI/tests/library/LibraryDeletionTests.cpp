// Soft delete, undo, restore, Recently Deleted and purging.
#include "LibraryTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::day;
using kr::test::idsOf;
using kr::test::readSession;
using kr::test::record;
using kr::test::settleLibrary;

namespace {

// Four sessions, newest first: d, c, b, a; each with a recording.
class LibraryDeletionTest : public ::testing::Test {
protected:
    // Four records with dates 10 to 40 go straight into the inner store, before the counting
    // wrapper exists, so the setup is not part of the counts that tests compare.
    void SetUp() override {
        auto inner = folders.objectStore();
        for (const auto& [id, date, name] :
             {std::tuple{a, 10.0, "a"}, {b, 20.0, "b"}, {c, 30.0, "c"}, {d, 40.0, "d"}}) {
            ASSERT_TRUE(test::writeWav(folders.recording(QString::fromLatin1(name) + ".wav")));
            inner->save(record(id, date, QString::fromLatin1(name), QString::fromLatin1(name),
                               QString::fromLatin1(name) + ".wav"));
        }
        auto counting = std::make_unique<test::CountingStore>(std::move(inner));
        // The raw pointer has to be taken before the move; afterwards the model owns the store,
        // and the pointer is valid for as long as the model lives.
        store = counting.get();
        model = std::make_unique<LibraryViewModel>(std::move(counting), Date{100});
        // The clock reads the fixture's field on each call, so a test can move time forward just
        // by assigning to it.
        model->setClock([this] { return now; });
    }
    // What the store and the recordings folder hold once the library's
    // calls are done.
    bool hasRecording(const char* name) {
        // The library hands its work to the store without waiting for it, so looking at the folder
        // before it settles could still find a file that is about to go.
        settleLibrary(*model);
        return QFile::exists(folders.recording(QString::fromLatin1(name) + ".wav"));
    }
    // Dereferences the record without a check: use it only for sessions that are still stored, not
    // for purged ones.
    std::optional<Date> storedDeletedAt(const QUuid& id) { return stored(id)->deletedAt; }
    std::optional<Session> stored(const QUuid& id) {
        settleLibrary(*model);
        // Reads through the wrapped store, so the look-up sees what was really written and not the
        // model's own copy.
        return store->inner().session(id);
    }

    test::LibraryFolders folders;
    const QUuid a = newUuid(), b = newUuid(), c = newUuid(), d = newUuid();
    Date now{1000};
    test::CountingStore* store = nullptr;
    // Declared last and therefore destroyed first, while the folders and the clock's field it
    // refers to still exist.
    std::unique_ptr<LibraryViewModel> model;
};

} // namespace

// The rows are d, c, b, a. Deleting {d, c} leaves b as the first row, so b is selected; deleting
// only a while c is shown leaves c selected. The selected set shrinks to that one session in each
// case.
TEST_F(LibraryDeletionTest, DeletingMovesTheSelectionToTheFirstRemainingRow) {
    // Deleted through the list's selection (deleteSelected), or a set given
    // directly, as the list's context menu does.
    const struct {
        const char* name;
        // The shown session. With an empty set of selected rows, deleteSelected falls back to it,
        // as the third case shows.
        std::optional<QUuid> selection;
        QSet<QUuid> selectedIDs;
        // When present, this set is deleted directly and the selected rows are ignored: in the
        // last case c is selected as well but stays.
        std::optional<QSet<QUuid>> given;
        QSet<QUuid> deleted;
        std::optional<QUuid> after;
    } cases[] = {
        {"the shown session among others", b, {b}, std::nullopt, {b}, d},
        {"the shown one and the first row", d, {d, c}, std::nullopt, {d, c}, b},
        {"through the single selection alone", a, {}, std::nullopt, {a}, d},
        {"a set without the shown session", c, {c, a}, QSet<QUuid>{a}, {a}, c},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        model->setSelectedIDs(k.selectedIDs);
        model->setSelection(k.selection);
        if (k.given)
            model->deleteSessions(*k.given);
        else
            model->deleteSelected();
        for (const QUuid& id : k.deleted)
            EXPECT_EQ(storedDeletedAt(id), now);
        // The newest undo entry is at the back and holds exactly the sessions that this delete
        // removed.
        EXPECT_EQ(model->lastDeletedIDs().back(), k.deleted);
        EXPECT_EQ(model->selection(), k.after);
        // The selected id has moved already at this point; the full session behind it is looked at
        // only after the library has settled.
        settleLibrary(*model);
        ASSERT_TRUE(model->selected());
        EXPECT_EQ(model->selected()->id, *k.after);
        EXPECT_EQ(model->selectedIDs(), QSet<QUuid>{*k.after});
        // Puts the four rows back, so the next case starts from the same list. With one undo per
        // delete, none is left after the loop.
        model->undoDelete();
        EXPECT_EQ(idsOf(model->activeSessions()), (std::vector<QUuid>{d, c, b, a}));
    }
    EXPECT_FALSE(model->canUndoDelete());
}

TEST_F(LibraryDeletionTest, DeletingTheLastListedSessionLeavesNothingSelected) {
    model->deleteSessions({a, b, c});
    model->setSelection(d);
    // The other three are deleted beforehand, so no row remains for the selection to move to and
    // both forms of selection have to become empty.
    model->deleteSession(d);
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->selected());
    EXPECT_TRUE(model->selectedIDs().isEmpty());
    EXPECT_TRUE(model->activeSessions().empty());
}

TEST_F(LibraryDeletionTest, DeletingWhatIsAlreadyDeletedOrUnknownDoesNothing) {
    model->deleteSession(b);
    settleLibrary(*model);
    // Taken after settling, so the write for b is already counted and further writes would show up
    // as a difference.
    const int writes = store->deletionDates;
    // One id that is deleted already and one that is unknown: neither may cause a write.
    model->deleteSessions({b, newUuid()});
    model->deleteSessions({});
    settleLibrary(*model);
    EXPECT_EQ(store->deletionDates, writes);
    // Only the first delete left an entry. An empty one would make the undo command available with
    // nothing to bring back.
    EXPECT_EQ(model->lastDeletedIDs().size(), 1u);
}

TEST_F(LibraryDeletionTest, UndoPutsTheRowBackInItsPlaceAndClearsTheStoredDate) {
    model->setSelection(c);
    model->deleteSession(c);
    // The row leaves the list at once, before the store has settled.
    EXPECT_EQ(idsOf(model->activeSessions()), (std::vector<QUuid>{d, b, a}));
    settleLibrary(*model);
    EXPECT_EQ(model->selected()->deletedAt, std::nullopt); // d is shown now
    ASSERT_TRUE(model->canUndoDelete());
    model->undoDelete();
    EXPECT_EQ(idsOf(model->activeSessions()), (std::vector<QUuid>{d, c, b, a}));
    EXPECT_FALSE(storedDeletedAt(c));
    EXPECT_FALSE(model->canUndoDelete());
    model->undoDelete(); // nothing left to undo
}

TEST_F(LibraryDeletionTest, UndoIsOfferedWhenTheListAnnouncesTheDeletion) {
    // The Edit menu refreshes on the list's change; a delete that leaves the
    // selection where it was sends no other signal.
    model->setSelection(d);
    // Records the answer at the moment of each signal. The single true proves that the undo entry
    // exists before the signal goes out, and that one delete sends just one.
    std::vector<bool> offered;
    QObject::connect(model.get(), &LibraryViewModel::sessionsChanged,
                     [&] { offered.push_back(model->canUndoDelete()); });
    model->deleteSession(b);
    EXPECT_EQ(offered, std::vector<bool>{true});
    EXPECT_EQ(model->selection(), d);
}

TEST_F(LibraryDeletionTest, UndoBringsBackOnlyWhatThatDeleteRemoved) {
    model->deleteSession(a);
    model->deleteSessions({a, b});
    // The second call names a again, but a was deleted before, so the entry holds b alone and
    // undoing it leaves a where it is.
    EXPECT_EQ(model->lastDeletedIDs().back(), QSet<QUuid>{b});
    model->undoDelete();
    EXPECT_EQ(idsOf(model->activeSessions()), (std::vector<QUuid>{d, c, b}));
    EXPECT_EQ(storedDeletedAt(a), now);
}

TEST_F(LibraryDeletionTest, APendingSessionCanOnlyBeDiscarded) {
    ASSERT_TRUE(test::writeWav(folders.recording("live.wav")));
    // The last argument marks the session as pending, the state of a recording that is still
    // running.
    const QUuid live = kr::test::addSession(*model, QStringLiteral("still recording"),
                                            folders.recording("live.wav"), Date{50}, 5, {}, {},
                                            std::nullopt, std::nullopt, true);
    // A mixed selection: a is deleted as usual, while the pending session is passed over without
    // stopping the rest.
    model->setSelectedIDs({live, a});
    model->deleteSelected();
    model->deleteSession(live);
    EXPECT_FALSE(storedDeletedAt(live));
    EXPECT_EQ(model->pendingSession()->id, live);
    // Purging it, however asked for, leaves the record and the recording.
    model->purge({live});
    // Since no id in the request can be purged, no request is opened and there is nothing to
    // confirm.
    model->requestPurge({live});
    EXPECT_FALSE(model->purgeRequest());
    EXPECT_TRUE(stored(live));
    EXPECT_TRUE(QFile::exists(folders.recording("live.wav")));
    EXPECT_EQ(model->pendingSession()->id, live);

    // Discarding ends the pending state and marks the session as deleted, which is what lets the
    // purge on the next line remove record and recording.
    model->discardPending(live, now);
    model->purgeAllDeleted();
    EXPECT_FALSE(stored(live));
    EXPECT_FALSE(QFile::exists(folders.recording("live.wav")));
}

TEST_F(LibraryDeletionTest, PurgingRemovesRecordsRecordingsAndUndoEntries) {
    model->setSelection(b);
    model->deleteSessions({b, c});
    model->setSelection(b); // shown from Recently Deleted
    model->setDeletedSelection({b, c});
    // Created after the selections above, so it counts only signals sent by the purge.
    QSignalSpy selection(model.get(), &LibraryViewModel::selectionChanged);

    model->purge({b});
    EXPECT_FALSE(stored(b));
    EXPECT_FALSE(hasRecording("b"));
    EXPECT_TRUE(hasRecording("c"));
    // This list also holds deleted sessions: c is still in it, at its place by date, and only b is
    // gone.
    EXPECT_EQ(idsOf(model->sessions()), (std::vector<QUuid>{d, c, a}));
    EXPECT_EQ(model->selection(), b); // kept, while nothing is shown
    EXPECT_FALSE(model->selected());
    EXPECT_EQ(selection.size(), 0);
    EXPECT_EQ(model->deletedSelection(), QSet<QUuid>{c});
    ASSERT_EQ(model->lastDeletedIDs().size(), 1u);
    // The entry was {b, c}. Purging b takes it out, so that undo does not try to bring back a
    // session that no longer exists.
    EXPECT_EQ(model->lastDeletedIDs().front(), QSet<QUuid>{c});

    model->undoDelete();
    EXPECT_FALSE(storedDeletedAt(c));
    EXPECT_TRUE(model->deletedSessions().empty());
}

TEST_F(LibraryDeletionTest, PurgeRequestsNameOnlyDeletedSessionsAndAreClearedBeforeTheyRun) {
    // Both sessions are active and nothing is deleted yet, so neither kind of request may open.
    model->requestPurge({a, b});
    model->requestEmptyDeleted();
    EXPECT_FALSE(model->purgeRequest());

    model->deleteSessions({a, b});
    // Of the three ids only a is deleted; the active c and the unknown one are filtered out of the
    // request.
    model->requestPurge({a, c, newUuid()});
    EXPECT_EQ(model->purgeRequest(), LibraryViewModel::PurgeRequest::sessions({a}));
    model->requestPurge({c}); // active only: the waiting request stays
    EXPECT_EQ(model->purgeRequest(), LibraryViewModel::PurgeRequest::sessions({a}));

    // Starts as true so that the check below also fails if the signal never comes.
    bool requestOpenWhileRemoving = true;
    QObject::connect(model.get(), &LibraryViewModel::sessionsChanged, model.get(),
                     [&] { requestOpenWhileRemoving = model->purgeRequest().has_value(); });
    // The request has to be cleared before the rows are removed, because listeners run during the
    // removal and would otherwise still find it open.
    model->confirmPurge();
    EXPECT_FALSE(requestOpenWhileRemoving);
    EXPECT_FALSE(model->purgeRequest());
    EXPECT_EQ(idsOf(model->deletedSessions()), std::vector<QUuid>{b});

    model->requestEmptyDeleted();
    EXPECT_EQ(model->purgeRequest(), LibraryViewModel::PurgeRequest::everything());
    model->confirmPurge();
    EXPECT_TRUE(model->deletedSessions().empty());
    EXPECT_FALSE(hasRecording("a"));
    EXPECT_FALSE(hasRecording("b"));
    EXPECT_TRUE(hasRecording("c"));
    model->confirmPurge(); // nothing waits
}

TEST_F(LibraryDeletionTest, ASessionRestoredWhileThePurgeAwaitsConfirmationIsKept) {
    model->deleteSessions({a, b});
    model->requestPurge({a, b});
    // Restored from the menu while the alert is open.
    model->restore({a});
    // The request still names a, so the purge has to check again which sessions are deleted when
    // it runs, not just when it was asked for.
    model->confirmPurge();
    EXPECT_TRUE(readSession(*model, a));
    EXPECT_FALSE(storedDeletedAt(a));
    EXPECT_TRUE(hasRecording("a"));
    EXPECT_FALSE(readSession(*model, b));
    EXPECT_FALSE(hasRecording("b"));
}

TEST_F(LibraryDeletionTest, RecentlyDeletedListsNewestDeletionFirstAndRestoresItsSelection) {
    model->deleteSessions({a, c});
    // Moving the clock gives b a later deletion than a and c. Those two share one deletion time
    // and come in the order of their own dates, c (30) before a (10).
    now = Date{2000};
    model->deleteSession(b);
    EXPECT_EQ(idsOf(model->deletedSessions()), (std::vector<QUuid>{b, c, a}));
    model->selectAllDeleted();
    EXPECT_EQ(model->deletedSelection(), (QSet<QUuid>{a, b, c}));
    // Here d is an active session. Restoring skips it and leaves it in the selection, while c
    // returns to the library.
    model->setDeletedSelection({c, d});
    model->restoreDeletedSelection();
    EXPECT_FALSE(storedDeletedAt(c));
    EXPECT_TRUE(model->deletedSelection().contains(d)); // not deleted, not restored
    EXPECT_EQ(idsOf(model->deletedSessions()), (std::vector<QUuid>{b, a}));
}

// The limit is inclusive: exactly 30 days is purged, 29 days is kept. All sessions carry the same
// early date of 1, so only the time of deletion can make the difference.
TEST(LibraryExpiry, DeletionsThirtyDaysOldOrMoreArePurgedAtCreation) {
    test::LibraryFolders folders;
    const double now = 100 * day;
    const struct {
        const char* name;
        double deletedAgo;
        bool purged;
    } cases[] = {
        {"30 days and 1 s", 30 * day + 1, true},
        {"exactly 30 days", 30 * day, true},
        {"29 days", 29 * day, false},
        {"a moment ago", 0, false},
    };
    // Filled in the order of the cases, so index i means the same session in both.
    std::vector<QUuid> ids;
    {
        // The inner scope closes this store before the library opens its own on the same folders.
        auto store = folders.objectStore();
        for (const auto& k : cases) {
            Session s = record(newUuid(), 1, QString::fromLatin1(k.name), QString(),
                               QString::fromLatin1(k.name) + ".wav");
            s.deletedAt = Date{now - k.deletedAgo};
            store->save(s);
            ASSERT_TRUE(test::writeWav(folders.recording(*s.audioFileName)));
            ids.push_back(s.id);
        }
    }
    LibraryViewModel model(folders.objectStore(), Date{now});
    // The purge begins with the constructor, but records and files may be checked only when its
    // work is done.
    ASSERT_TRUE(settleLibrary(model));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(!readSession(model, ids[i]), cases[i].purged);
        EXPECT_EQ(!QFile::exists(folders.recording(QString::fromLatin1(cases[i].name) + ".wav")),
                  cases[i].purged);
    }
}

// Part of a day counts as a whole one: deleted 1 second ago still gives 30, and 29 days and 1
// second gives 1. The result stays between 0 and 30, so 45 days ago gives 0 and a deletion dated
// one day ahead gives 30 instead of 31.
TEST(LibraryExpiry, DaysUntilPurge) {
    const struct {
        double deletedAgo;
        int days;
    } cases[] = {
        {0, 30},
        {1, 30},
        {29 * day + 1, 1},
        {30 * day, 0},
        {45 * day, 0},
        // Deleted "in the future" (the clock was set back): never more than 30.
        {-day, 30},
        {-400 * day, 30},
    };
    const Date now{50 * day};
    for (const auto& k : cases) {
        SessionSummary row{newUuid(), Date{0},
                           "t",       std::nullopt,
                           0,         Date{now.secondsSinceReference - k.deletedAgo},
                           false,     std::nullopt};
        EXPECT_EQ(LibraryViewModel::daysUntilPurge(row, now), k.days) << k.deletedAgo;
    }
    // Without a deletion date there is nothing to count down from, and the answer is 0.
    const SessionSummary active{newUuid(), Date{0},      "t",   std::nullopt,
                                0,         std::nullopt, false, std::nullopt};
    EXPECT_EQ(LibraryViewModel::daysUntilPurge(active, now), 0);
}

TEST(LibraryPurge, ARecordingNameIsOnlyEverAFileInTheRecordingsFolder) {
    test::LibraryFolders folders;
    // Lies next to the recordings folder, so both the relative and the absolute name below lead to
    // a file that really exists.
    const QString outside = QFileInfo(folders.recordings()).absolutePath() + "/outside.wav";
    ASSERT_TRUE(test::writeWav(outside));
    ASSERT_TRUE(test::writeWav(folders.recording("inside.wav")));
    QSet<QUuid> ids;
    {
        auto store = folders.objectStore();
        // A name that climbs out of the folder, an absolute path, the parent folder itself, and
        // one ordinary name as the counterpart.
        for (const QString& name : {QStringLiteral("../outside.wav"), outside, QStringLiteral(".."),
                                    QStringLiteral("inside.wav")}) {
            Session s = record(newUuid(), 1, "t", QString(), name);
            s.deletedAt = Date{1};
            store->save(s);
            ids.insert(s.id);
        }
    }
    // Deleted at 1 and opened at 2, the sessions are far from expiring, so it is the confirmed
    // purge that removes them.
    LibraryViewModel library(folders.objectStore(), Date{2});
    library.requestEmptyDeleted();
    library.confirmPurge();
    // The records go whatever their file name says; the name decides only whether a file is
    // deleted.
    EXPECT_TRUE(library.sessions().empty());
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QDir(folders.recordings()).exists());
    // Shows that the purge does delete files, so the ones that survived were spared because of
    // their names.
    EXPECT_FALSE(QFile::exists(folders.recording("inside.wav")));
}
