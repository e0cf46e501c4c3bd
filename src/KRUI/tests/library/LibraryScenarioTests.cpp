// A session's whole life over each real store, with real recordings; and the
// choice of store, with what the library reports when the store fails it.
#include "KRDocuments/DefaultTitleCatalog.h"
#include "KRDocuments/SessionTitles.h"
#include "LibraryTestSupport.h"
#include "StoreTestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace kr;
using namespace kr::ui;
using kr::test::day;
using kr::test::idsOf;
using kr::test::record;
using kr::test::settleLibrary;

namespace {

// ObjectStoreKind and FileStoreKind give the typed tests one static open() per real store. A test
// calls TypeParam::open(folders) again on the same folders to get a second store over the same
// disk content. What it then reads is what was written there, not what the library still holds in
// memory.
struct ObjectStoreKind {
    static std::unique_ptr<SessionStoring> open(const test::LibraryFolders& f) {
        return f.objectStore();
    }
};
struct FileStoreKind {
    static std::unique_ptr<SessionStoring> open(const test::LibraryFolders& f) {
        return f.fileStore();
    }
};

// googletest builds a new fixture for each test and kind, so folders start fresh. As a fixture
// member, folders also outlives the stores and libraries that a test body creates over it.
template <typename Kind>
class LibraryScenario : public ::testing::Test {
protected:
    test::LibraryFolders folders;
};

using Kinds = ::testing::Types<ObjectStoreKind, FileStoreKind>;
// Each TYPED_TEST runs once per entry in Kinds. Another store joins the scenarios with a struct
// that has the same static open() and an entry in that list.
TYPED_TEST_SUITE(LibraryScenario, Kinds);

} // namespace

// The steps build on each other: purge at load, recording, Save, delete and undo, purge by hand,
// restart. The library works through its store asynchronously, so settleLibrary must come before a
// check that looks at the disk.
TYPED_TEST(LibraryScenario, ASessionFromFirstSnapshotToPurge) {
    // The base class depends on TypeParam, so its member is found only through this->.
    const test::LibraryFolders& folders = this->folders;
    // Every date in this test is derived from this fixed value, which lets the 30-day limit be hit
    // to the second.
    const Date now = Date{800'000'000};
    // A session discarded 30 days ago, and one deleted yesterday.
    const QUuid expired = newUuid(), recent = newUuid();
    {
        auto store = TypeParam::open(folders);
        Session old = record(expired, now.secondsSinceReference - 40 * day, "old", "old words",
                             QStringLiteral("old.wav"));
        // Exactly 30 days is the boundary, and it counts as run out: the checks after loading
        // expect this session and its audio to be gone. The 40 days above are the recording's age,
        // which is not what the limit is measured from.
        old.deletedAt = now.addingSeconds(-30 * day);
        store->save(old);
        Session yesterday = record(recent, now.secondsSinceReference - 2 * day, "recent", "",
                                   QStringLiteral("recent.wav"));
        yesterday.deletedAt = now.addingSeconds(-day);
        store->save(yesterday);
    }
    // The files have to exist beforehand, or the later checks that a recording was deleted would
    // pass without any deletion.
    for (const char* name : {"old.wav", "recent.wav", "take.wav"})
        ASSERT_TRUE(test::writeWav(folders.recording(QString::fromLatin1(name))));

    // The second argument is the time used for the purge at loading. With it, the deletion 30 days
    // back has expired and the one from yesterday has 29 days left.
    LibraryViewModel library(TypeParam::open(folders), now);
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_TRUE(library.ok());
    EXPECT_FALSE(test::readSession(library, expired));
    EXPECT_FALSE(QFile::exists(folders.recording("old.wav")));
    EXPECT_EQ(idsOf(library.deletedSessions()), std::vector<QUuid>{recent});
    EXPECT_TRUE(QFile::exists(folders.recording("recent.wav")));

    // The recording: first snapshot, later snapshots, the live briefing, Save.
    const Date started = now.addingSeconds(-600);
    // The last argument makes the session pending, so the helper does not select it. Of the audio
    // path it stores only the file name, "take.wav", which the reopened store is checked for
    // below.
    const QUuid id =
        kr::test::addSession(library, QStringLiteral("Good morning"), folders.recording("take.wav"),
                             started, 15, {0}, {}, std::nullopt, QStringLiteral("en"), true);
    // The two starts, 0 and 9.5 seconds, belong to the two paragraphs separated by the blank line.
    // The nullopt leaves the spoken language "en" as it was.
    kr::test::updateRecording(library, id, QStringLiteral("Good morning everyone.\n\nFirst item."),
                              {0, 9.5}, 30, std::nullopt);
    library.saveBriefing(id, QStringLiteral("auto"), QStringLiteral("## Summary\nA short one."));
    library.saveDetectedType(id, QStringLiteral("meeting"));
    // Neither the snapshots nor the briefing may touch the title, since a generated title replaces
    // only a default one.
    EXPECT_TRUE(library.hasDefaultTitle(id));
    library.keepPending(id);
    // The session was added without being selected, so this expects it to be selected once it is
    // kept.
    EXPECT_EQ(library.selection(), id);
    EXPECT_EQ(idsOf(library.activeSessions()), std::vector<QUuid>{id});
    // The pending session's writes, Save included, are the writer's.
    ASSERT_TRUE(settleLibrary(library));
    {
        // This is a second store over the same folders while the library still has its own open.
        // It has to come after settling, or the Save might not be on disk yet.
        auto reopened = TypeParam::open(folders);
        const auto stored = reopened->session(id);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->isPending);
        EXPECT_EQ(stored->transcript, QStringLiteral("Good morning everyone.\n\nFirst item."));
        EXPECT_EQ(stored->paragraphStarts, (std::vector<double>{0, 9.5}));
        EXPECT_EQ(stored->briefings.at(QStringLiteral("auto")),
                  QStringLiteral("## Summary\nA short one."));
        EXPECT_EQ(stored->audioFileName, QStringLiteral("take.wav"));
        EXPECT_EQ(stored->title, LibraryViewModel::defaultTitle(started));
    }

    // Delete, undo, delete again, and purge for good.
    library.setClock([&] { return now; });
    // The clock now stands at the fixed date, so the deletion date can be compared for equality
    // below and leaves exactly 30 days.
    library.deleteSession(id);
    EXPECT_TRUE(library.activeSessions().empty());
    library.undoDelete();
    EXPECT_EQ(idsOf(library.activeSessions()), std::vector<QUuid>{id});
    ASSERT_TRUE(settleLibrary(library));
    // Undo has to reach the store as well as the rows, or the session would be deleted again after
    // a restart.
    EXPECT_FALSE(TypeParam::open(folders)->session(id)->deletedAt);
    library.deleteSession(id);
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_EQ(TypeParam::open(folders)->session(id)->deletedAt, now);
    // The front row is the take: it was both recorded and deleted later than the other deleted
    // session.
    EXPECT_EQ(LibraryViewModel::daysUntilPurge(library.deletedSessions().front(), now), 30);
    // Purging takes two calls, the request naming the sessions and then the confirmation. The
    // other deleted session is not named, so its recording must survive.
    library.requestPurge({id});
    library.confirmPurge();
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_FALSE(QFile::exists(folders.recording("take.wav")));
    EXPECT_TRUE(QFile::exists(folders.recording("recent.wav")));
    EXPECT_TRUE(library.ok());

    // What is left on disk is what the library shows after a restart.
    LibraryViewModel restarted(TypeParam::open(folders), now);
    EXPECT_EQ(idsOf(restarted.sessions()), std::vector<QUuid>{recent});
    // And a month later the remaining deletion has run out too.
    LibraryViewModel later(TypeParam::open(folders), now.addingSeconds(29 * day + 1));
    EXPECT_TRUE(later.sessions().empty());
    ASSERT_TRUE(settleLibrary(later));
    EXPECT_FALSE(QFile::exists(folders.recording("recent.wav")));
}

TYPED_TEST(LibraryScenario, GeneratedTitlesReplaceDefaultTitlesInAnyLanguageOnly) {
    const test::LibraryFolders& folders = this->folders;
    // A default title depends on the session's date, so the catalog, the records and the library
    // are all given this one.
    const Date date = Date::fromUnixSeconds(1736089467);
    DefaultTitleCatalog& current = DefaultTitleCatalog::current();
    const QUuid english = newUuid(), german = newUuid();
    {
        auto store = TypeParam::open(folders);
        store->save(record(english, date.secondsSinceReference, current.title(date, "en", "en")));
        store->save(record(german, date.secondsSinceReference,
                           current.title(date, "de", current.localeIdentifier("de"))));
    }
    LibraryViewModel library(TypeParam::open(folders), date);
    for (const QUuid& id : {english, german}) {
        // The candidates for a date include the titles of other languages. A session titled in
        // German therefore still counts as untitled whatever language is current.
        EXPECT_TRUE(
            SessionTitles::defaultTitles(date).contains(test::readSession(library, id)->title));
        EXPECT_TRUE(library.hasDefaultTitle(id));
    }
    library.setGeneratedTitle(english, QStringLiteral("Quarterly planning"));
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_EQ(TypeParam::open(folders)->session(english)->title,
              QStringLiteral("Quarterly planning"));
    // Now a title of its own: neither a second generated title nor the user's
    // is ever replaced.
    library.setGeneratedTitle(english, QStringLiteral("Second proposal"));
    // A rename by the user ends the default title just as a generated one does, so the proposal
    // that follows must be dropped.
    EXPECT_TRUE(library.rename(german, QStringLiteral("Budget")));
    library.setGeneratedTitle(german, QStringLiteral("Proposal"));
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_EQ(TypeParam::open(folders)->session(english)->title,
              QStringLiteral("Quarterly planning"));
    EXPECT_EQ(TypeParam::open(folders)->session(german)->title, QStringLiteral("Budget"));
}

TEST(LibraryStore, TheObjectStoreIsUsedWhenItOpens) {
    test::LibraryFolders folders;
    LibraryViewModel library(LibraryViewModel::openStore(folders.locations()), Date{0});
    EXPECT_TRUE(library.ok());
    EXPECT_FALSE(library.isOnFallbackStore());
    EXPECT_TRUE(library.lastErrorMessage().isEmpty());
    // The cast runs on the store's actor and looks at the real type behind the interface,
    // independently of the fallback flag. The pointer form yields null for another store instead
    // of throwing.
    EXPECT_TRUE(kr::test::SettledStore(library.sessionLibrary()).run([](SessionStoring& store) {
        return dynamic_cast<ObjectSessionStore*>(&store) != nullptr;
    }));
    // No session has been saved here, so opening alone must have created the file.
    EXPECT_TRUE(QFile::exists(folders.storeFile()));
}

TEST(LibraryStore, AStoreThatCannotBeOpenedIsReportedAndAdoptsNothing) {
    const struct {
        const char* name;
        // Empty content selects the other setup below: a real SQLite file whose user version is
        // set to 990000.
        QByteArray content;
        LibraryError error;
    } cases[] = {
        {"not a database", QByteArray(8192, 'x'), LibraryError::storeUnavailable},
        {"a store of a newer version", {}, LibraryError::storeUnavailable},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::LibraryFolders folders;
        const auto locations = folders.locations();
        if (k.content.isEmpty()) {
            sqlite::Database::openFile(folders.storeFile()).setUserVersion(990000);
        } else {
            // The file object ends with this block, which flushes and closes it before the bytes
            // are read back for comparison.
            QFile f(folders.storeFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(k.content);
        }
        // Sessions kept as files earlier are what the stand-in store shows.
        FileSessionStore(folders.sessions(), folders.recordings())
            .save(record(newUuid(), 5, "kept as a file"));
        // No session refers to this recording, which makes it a candidate for adoption.
        ASSERT_TRUE(test::writeWav(folders.recording("a recording.wav")));
        // Taken after the whole setup and before the library opens the store, so a difference at
        // the end can only come from what follows.
        const QByteArray before = test::readAll(folders.storeFile());

        LibraryViewModel library(LibraryViewModel::openStore(locations), Date{100});
        EXPECT_FALSE(library.ok());
        EXPECT_EQ(library.lastError(), k.error);
        EXPECT_FALSE(library.lastErrorMessage().isEmpty());
        EXPECT_TRUE(library.isOnFallbackStore());
        // This must be an ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(library.sessions().size(), 1u);
        EXPECT_EQ(library.sessions().front().title, QStringLiteral("kept as a file"));

        // Every recording would look orphaned here: none is adopted (and so
        // none is scheduled for deletion).
        library.adoptRecording(QStringLiteral("a recording.wav"), Date{50}, 1, Date{100});
        EXPECT_EQ(library.sessions().size(), 1u);
        EXPECT_EQ(FileSessionStore(folders.sessions(), folders.recordings()).load().size(), 1u);
        EXPECT_EQ(test::readAll(folders.storeFile()), before);
    }
}

TEST(LibraryStore, ADamagedStoreIsReportedAsSuchAndLeftAsItIs) {
    test::LibraryFolders folders;
    const auto locations = folders.locations();
    {
        // The scope closes the store before the test changes bytes of its file directly.
        auto store = folders.objectStore();
        for (int i = 0; i < 40; ++i)
            store->save(record(newUuid(), i, QStringLiteral("S%1").arg(i), QString(3000, 'w')));
    }
    qint64 tablePage = 0;
    {
        auto db = sqlite::Database::openFile(folders.storeFile(), sqlite::Database::Mode::readOnly);
        // SQLite numbers pages from 1, so page n starts at (n - 1) * page_size. A root page 3 with
        // pages of 4096 bytes starts at byte 8192, and the damage below then begins at 8204.
        auto st = db.prepare("SELECT (rootpage - 1) * (SELECT page_size FROM pragma_page_size) "
                             "FROM sqlite_schema WHERE name = 'Meeting'");
        ASSERT_TRUE(st.step());
        tablePage = st.columnInt(0);
    }
    {
        QFile f(folders.storeFile());
        // ReadWrite keeps the existing content, where WriteOnly would truncate it. A b-tree page
        // header takes 8 bytes on a leaf and 12 on an interior page, so the 0xff bytes fall on the
        // cell pointers behind it. The first page, with the file header and the schema, stays
        // intact, so the file can still be recognized as a database.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(tablePage + 12));
        f.write(QByteArray(64, '\xff'));
    }
    const QByteArray before = test::readAll(folders.storeFile());
    LibraryViewModel library(LibraryViewModel::openStore(locations), Date{100});
    EXPECT_EQ(library.lastError(), LibraryError::storeDamaged);
    EXPECT_TRUE(library.isOnFallbackStore());
    EXPECT_EQ(test::readAll(folders.storeFile()), before);
}

// SQLite's own checks pass these, and the store has every column it reads:
// a view that never ends (loading would never return), a trigger that deletes
// the other meetings at the next save. The library says the store is damaged
// and changes no byte of it: every session in it stays.
TEST(LibraryStore, AStoreHoldingCodeOfAnotherProgramIsReportedAsDamagedAndLeftAsItIs) {
    // Each case is a name and the statements that alter a good store, run in order. The rename
    // must come first in the view case, because it frees the name "Insight" for the view, which
    // then offers columns under the expected names.
    const std::vector<std::pair<const char*, std::vector<const char*>>> cases = {
        {"a view in place of a table",
         {"ALTER TABLE \"Insight\" RENAME TO \"InsightRows\"",
          "CREATE VIEW \"Insight\" AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
          "FROM n) SELECT printf('%08X', x) AS id, 1.0 AS createdAt, 'auto' AS kind, NULL AS "
          "templateID, 'x' AS content, 'local' AS modelIdentifier, m.id AS meeting FROM n, "
          "\"Meeting\" m"}},
        {"a trigger",
         {"CREATE TRIGGER \"keep_one\" AFTER INSERT ON \"Meeting\" BEGIN DELETE FROM "
          "\"Meeting\" WHERE id <> NEW.id; END"}},
    };
    for (const auto& [name, statements] : cases) {
        SCOPED_TRACE(name);
        test::LibraryFolders folders;
        {
            auto store = folders.objectStore();
            // Two sessions are needed for the trigger to be noticeable: had it fired on an insert,
            // one row would be left instead of two.
            for (int i = 0; i < 2; ++i)
                store->save(record(newUuid(), i, QStringLiteral("S%1").arg(i), "words"));
        }
        {
            auto db = sqlite::Database::openFile(folders.storeFile());
            for (const char* sql : statements)
                db.exec(sql);
        }
        const QByteArray before = test::readAll(folders.storeFile());
        LibraryViewModel library(LibraryViewModel::openStore(folders.locations()), Date{100});
        EXPECT_EQ(library.lastError(), LibraryError::storeDamaged);
        EXPECT_TRUE(library.isOnFallbackStore());
        EXPECT_EQ(test::readAll(folders.storeFile()), before);
        // The library is on its fallback store by now, so the rows are counted over a separate
        // read-only connection.
        auto db = sqlite::Database::openFile(folders.storeFile(), sqlite::Database::Mode::readOnly);
        auto rows = db.prepare("SELECT count(*) FROM \"Meeting\"");
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.columnInt(0), 2);
    }
}

// SQLite's own checks pass a store whose schema text names a column the store
// does not read; its sessions cannot be fetched, and the library says so
// instead of showing none.
TEST(LibraryStore, AStoreThatCannotBeReadIsReportedAndLeftAsItIs) {
    test::LibraryFolders folders;
    const auto locations = folders.locations();
    {
        auto store = folders.objectStore();
        for (int i = 0; i < 3; ++i)
            store->save(record(newUuid(), i, QStringLiteral("S%1").arg(i), "words"));
    }
    // The file is altered directly, after the store above has been closed and with its sessions in
    // place, so showing no sessions would be wrong.
    ASSERT_TRUE(test::renameInsightColumnInFile(folders.storeFile()));
    const QByteArray before = test::readAll(folders.storeFile());
    LibraryViewModel library(LibraryViewModel::openStore(locations), Date{100});
    EXPECT_EQ(library.lastError(), LibraryError::storeUnreadable);
    // This pins part of the message's wording, so a change of that text has to be made here too.
    EXPECT_TRUE(library.lastErrorMessage().contains(QStringLiteral("cannot be read")));
    EXPECT_TRUE(library.isOnFallbackStore());
    EXPECT_EQ(test::readAll(folders.storeFile()), before);
}

TEST(LibraryStore, AFailedWriteIsReportedOnceAndTheSessionIsKeptAsAFile) {
    test::LibraryFolders folders;
    const QUuid id = newUuid();
    {
        auto store = folders.objectStore();
        store->save(record(id, 1, "first", "the words"));
    }
    LibraryViewModel library(LibraryViewModel::openStore(folders.locations()), Date{10});
    // The spy starts after loading and so counts the changes caused by the failing writes.
    QSignalSpy errors(&library, &LibraryViewModel::lastErrorChanged);
    // The trigger is added once the library has the store open, because a store holding a foreign
    // trigger is reported as damaged on opening. It aborts updates only, so the session saved
    // earlier can still be read but no longer changed.
    sqlite::Database::openFile(folders.storeFile(), sqlite::Database::Mode::readWrite)
        .exec("CREATE TRIGGER refuse BEFORE UPDATE ON Meeting BEGIN SELECT RAISE(ABORT, 'no'); "
              "END");

    // The rename succeeds as far as the caller can tell. Its failed write becomes known when the
    // library settles.
    EXPECT_TRUE(library.rename(id, QStringLiteral("second")));
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_EQ(library.lastError(), LibraryError::writeKeptAsFile);
    EXPECT_FALSE(library.lastErrorMessage().isEmpty());
    library.saveBriefing(id, QStringLiteral("auto"), QStringLiteral("text"));
    ASSERT_TRUE(settleLibrary(library));
    // Two writes have failed by now, the rename and the briefing, but the second leaves the error
    // at the same value and so sends no further signal.
    EXPECT_EQ(errors.size(), 1);
    // The file must hold the whole record, not just the last change: the title from the first
    // failed write, the briefing from the second and the transcript from before both.
    const auto kept = FileSessionStore(folders.sessions(), folders.recordings()).session(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, QStringLiteral("second"));
    EXPECT_EQ(kept->transcript, QStringLiteral("the words"));
    EXPECT_EQ(kept->briefings.at(QStringLiteral("auto")), QStringLiteral("text"));

    // A deletion date that cannot be written is reported as lost.
    library.deleteSession(id);
    ASSERT_TRUE(settleLibrary(library));
    EXPECT_EQ(library.lastError(), LibraryError::writeFailed);
}

TEST(LibraryStore, AFileStoreThatCannotWriteIsReported) {
    test::LibraryFolders folders;
    // A plain file takes the place of the sessions folder, so no session file can be created in
    // it.
    ASSERT_TRUE(test::writeAll(folders.sessions(), "not a folder"));
    LibraryViewModel library(folders.fileStore(), Date{10});
    // Loading from such a place is not an error in itself; the failure shows at the first write.
    EXPECT_TRUE(library.ok());
    kr::test::addSession(library, QStringLiteral("words"), std::nullopt, Date{5}, 1, {}, {},
                         std::nullopt, std::nullopt, true);
    // A pending session's write reports its outcome when it is done.
    ASSERT_TRUE(test::processEventsUntil([&] { return !library.ok(); }));
    EXPECT_EQ(library.lastError(), LibraryError::writeFailed);
}
