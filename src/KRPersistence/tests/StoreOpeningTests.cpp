// Opening the object store's file: what is refused, and that a refused file
// keeps every byte.
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "StoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

using namespace kr;
using kr::test::makeSession;

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so a caller that
// compares bytes has to rule out emptiness first.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString journalMode(const QString& path) {
    auto db = sqlite::Database::openFile(path, sqlite::Database::Mode::readOnly);
    auto st = db.prepare("PRAGMA journal_mode");
    return st.step() ? st.columnText(0) : QString();
}

// A store of real sessions, closed, whose table of sessions then has its first
// page overwritten, as a bad disk or an interrupted copy would leave it. The
// list index stays intact, so the damage shows only when sessions are read
// or written.
void makeDamagedStore(const QString& path) {
    {
        // The block closes the store before the file is edited by hand. The last connection to
        // close moves the write-ahead log into the main file; pages still in the log would
        // otherwise hide the bytes overwritten below.
        SessionModelContainer container(path, false);
        ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
        for (int i = 0; i < 40; ++i)
            store.save(makeSession(newUuid(), i, QStringLiteral("Session %1").arg(i),
                                   QString(2000, QChar(u'a' + i % 26))));
    }
    qint64 offset = 0;
    {
        // Statement and connection end with this block, before the file is opened for writing
        // outside SQLite.
        auto db = sqlite::Database::openFile(path, sqlite::Database::Mode::readOnly);
        // SQLite numbers pages from 1, so page n starts at (n - 1) * page_size. A root page of 5
        // with pages of 4096 bytes gives 16384.
        auto st = db.prepare("SELECT (rootpage - 1) * (SELECT page_size FROM pragma_page_size) "
                             "FROM sqlite_schema WHERE name = 'Meeting'");
        ASSERT_TRUE(st.step());
        offset = st.columnInt(0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Overwrites bytes 12 to 75 of the page in place. The first twelve bytes of the page and the
    // length of the file stay as they were.
    ASSERT_TRUE(f.seek(offset + 12));
    ASSERT_EQ(f.write(QByteArray(64, '\xff')), 64);
}

// The tables and indexes of schema 1.0.0 as the builds that made the stores
// in use today created them, word for word. A store made now must be one of
// those, and those must keep opening.
const std::vector<std::pair<const char*, const char*>> versionOneSchema = {
    {"Meeting",
     R"(CREATE TABLE "Meeting" ("id" TEXT NOT NULL PRIMARY KEY, "title" TEXT, "startedAt" REAL, )"
     R"("endedAt" REAL, "duration" REAL, "verticalRaw" TEXT, "audioSourceApp" TEXT, )"
     R"("audioFileName" TEXT, "statusRaw" TEXT, "notes" TEXT, "paragraphStarts" TEXT DEFAULT '[]', )"
     R"("deletedAt" REAL, "isPending" INTEGER DEFAULT 0, "translationSource" TEXT, )"
     R"("translationTarget" TEXT, "translatedTranscript" TEXT, "translatedBriefings" TEXT, )"
     R"("translatedTranscriptRefined" INTEGER DEFAULT 0, "translatedBriefingsRefined" TEXT )"
     R"(DEFAULT '{}', "detectedType" TEXT, "spokenLanguage" TEXT))"},
    {"TranscriptSegment",
     R"(CREATE TABLE "TranscriptSegment" ("id" TEXT NOT NULL PRIMARY KEY, "index" INTEGER, )"
     R"("startTime" REAL, "endTime" REAL, "text" TEXT, "speakerLabel" TEXT, "confidence" REAL, )"
     R"("meeting" TEXT REFERENCES "Meeting"("id") ON DELETE CASCADE))"},
    {"TranscriptSegment_meeting",
     R"(CREATE INDEX "TranscriptSegment_meeting" ON "TranscriptSegment" ("meeting"))"},
    {"Insight",
     R"(CREATE TABLE "Insight" ("id" TEXT NOT NULL PRIMARY KEY, "createdAt" REAL, "kind" TEXT, )"
     R"("templateID" TEXT, "content" TEXT, "modelIdentifier" TEXT, "meeting" TEXT REFERENCES )"
     R"("Meeting"("id") ON DELETE CASCADE))"},
    {"Insight_meeting", R"(CREATE INDEX "Insight_meeting" ON "Insight" ("meeting"))"},
    {"PromptTemplate",
     R"(CREATE TABLE "PromptTemplate" ("id" TEXT NOT NULL PRIMARY KEY, "name" TEXT, )"
     R"("verticalRaw" TEXT, "systemPrompt" TEXT, "userPromptFormat" TEXT, "isBuiltIn" INTEGER, )"
     R"("createdAt" REAL, "updatedAt" REAL))"},
    {"Meeting_list",
     R"(CREATE INDEX "Meeting_list" ON "Meeting" ("startedAt" DESC, "id", "title", )"
     R"("audioFileName", "duration", "deletedAt", "isPending", "detectedType"))"},
};

// Leaves out the indexes SQLite makes by itself for the TEXT primary keys, which have no SQL text.
// Ordering by rowid gives the order of creation, so a comparison covers that order as well.
std::vector<std::pair<std::string, std::string>> schemaOf(sqlite::Database& db) {
    std::vector<std::pair<std::string, std::string>> out;
    auto st =
        db.prepare("SELECT name, sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid");
    while (st.step())
        out.emplace_back(st.columnText(0).toStdString(), st.columnText(1).toStdString());
    return out;
}

// Reads the first column of the first row. No row gives -1, which no count can be.
std::int64_t scalar(sqlite::Database& db, const char* sql) {
    auto st = db.prepare(sql);
    return st.step() ? st.columnInt(0) : -1;
}

// A store of three sessions with briefings, then changed by another program.
void makeChangedStore(const QString& path, const std::vector<const char*>& statements) {
    {
        // The sessions are written by the store itself, so the file differs from a regular one
        // only by the statements run afterwards, once this block has closed it.
        SessionModelContainer container(path, false);
        ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
        for (int i = 0; i < 3; ++i)
            store.save(makeSession(newUuid(), i, QStringLiteral("S%1").arg(i), "words",
                                   std::nullopt, {{"auto", "Gist"}}));
    }
    auto db = sqlite::Database::openFile(path);
    for (const char* sql : statements)
        db.exec(sql);
}

// A store of version 1.0.0 made from the statements above, one of them
// changed from `from` to `to`, holding two meetings.
void makeStoreDefinedOtherwise(const QString& path, const char* table, const char* from,
                               const char* to) {
    auto db = sqlite::Database::openFile(path);
    for (const auto& [name, sql] : versionOneSchema) {
        std::string text = sql;
        // Only the first match in that one statement is changed. The text in `from` has to occur
        // there word for word: if find gives npos, replace throws std::out_of_range. A table name
        // that matches no entry would leave the schema unchanged without notice.
        if (std::string_view(name) == table)
            text.replace(text.find(from), std::string_view(from).size(), to);
        db.exec(text.c_str());
    }
    // Marks the file as version 1.0.0, the number a new store carries too. Without it the file
    // would keep SQLite's default of 0 and could be judged by its version instead of its altered
    // table.
    db.setUserVersion(10000);
    db.exec("INSERT INTO Meeting (id, title, startedAt) VALUES "
            "('6F9619FF-8B86-D011-B42D-00C04FC964FF', 'A', 1), "
            "('0E984725-C51C-4BF4-9960-E1C80E27ABA0', 'B', 2)");
}

// Counts 1, 2, 3 and on with no condition to stop it. It is the front part of a statement: the
// caller appends the SELECT that reads from n, hence the space at the end.
constexpr const char* endlessRows =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) ";

} // namespace

TEST(StoreOpening, ANewStoreHasTheTablesOfVersionOne) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/KestrelRoom.store";
    { SessionModelContainer container(path, false); }
    // The container above lives only within its braces, so the file is read after it has been
    // closed.
    auto db = sqlite::Database::openFile(path, sqlite::Database::Mode::readOnly);
    EXPECT_EQ(db.userVersion(), 10000);
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [name, sql] : versionOneSchema)
        expected.emplace_back(name, sql);
    // Compares names, statement texts and order as plain strings. Even a changed space or default
    // in the schema fails here, although SQLite would treat the tables alike.
    EXPECT_EQ(schemaOf(db), expected);
}

TEST(StoreOpening, AStoreMadeByEarlierBuildsOpensAndKeepsWorking) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/KestrelRoom.store";
    const QString recordings = tmp.path() + "/Recordings";
    const QUuid kept = newUuid(), doomed = newUuid();
    {
        // Made as those builds made it, with rows in the tables nothing reads.
        auto db = sqlite::Database::openFile(path);
        // Tables, version and rows become visible together at the commit. If a statement throws
        // before that, the transaction is rolled back.
        sqlite::Transaction tx(db);
        for (const auto& [name, sql] : versionOneSchema)
            db.exec(sql);
        db.setUserVersion(10000);
        for (const QUuid& id : {kept, doomed}) {
            auto meeting = db.prepare(
                "INSERT INTO Meeting (id, title, startedAt, endedAt, duration, verticalRaw, "
                "statusRaw, notes, paragraphStarts, isPending, translatedBriefings, "
                "translatedTranscriptRefined, translatedBriefingsRefined) VALUES (?1, ?2, ?3, "
                "NULL, 12.5, 'legal', 'complete', 'Old words.', '[0]', 0, '{}', 0, '{}')");
            meeting.bind(1, uuidText(id));
            meeting.bind(2, id == kept ? QStringLiteral("Kept") : QStringLiteral("Doomed"));
            // The kept meeting gets the later start, 20 against 10, and so has to be the first row
            // of the list.
            meeting.bind(3, id == kept ? 20.0 : 10.0);
            meeting.run();
            auto insight = db.prepare("INSERT INTO Insight (id, createdAt, kind, content, "
                                      "modelIdentifier, meeting) VALUES (?1, 1, 'auto', 'Gist', "
                                      "'local', ?2)");
            insight.bind(1, uuidText(newUuid()));
            insight.bind(2, uuidText(id));
            insight.run();
            // One segment for each meeting, so that the count at the end can tell whether deleting
            // one of them took just its own segment along.
            auto segment = db.prepare("INSERT INTO TranscriptSegment (id, \"index\", startTime, "
                                      "endTime, text, meeting) VALUES (?1, 0, 0, 1, 'Old', ?2)");
            segment.bind(1, uuidText(newUuid()));
            segment.bind(2, uuidText(id));
            segment.run();
        }
        db.exec("INSERT INTO PromptTemplate (id, name, verticalRaw, systemPrompt, "
                "userPromptFormat, isBuiltIn, createdAt, updatedAt) VALUES "
                "('6F9619FF-8B86-D011-B42D-00C04FC964FF', 'Clinic', 'medical', 's', 'u', 1, 0, 0)");
        tx.commit();
    }

    SessionModelContainer container(path, false);
    ObjectSessionStore store(container, recordings, QStringLiteral("local"),
                             tmp.path() + "/Sessions");
    const auto rows = store.summaries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, kept);
    EXPECT_EQ(rows[0].title, QStringLiteral("Kept"));
    EXPECT_EQ(rows[0].duration, 12.5);
    const auto old = store.session(kept);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->transcript, QStringLiteral("Old words."));
    // An Insight row comes back as a map entry, with its kind as the key and its content as the
    // text.
    EXPECT_EQ(old->briefings, (TextMap{{QStringLiteral("auto"), QStringLiteral("Gist")}}));
    EXPECT_EQ(store.load().size(), 2u);

    Session next = *old;
    next.transcript += QStringLiteral(" New words.");
    // Only the transcript differs at this point. The partial save runs first and the whole save
    // follows with a new title, so both ways of writing are tried on the old tables.
    store.saveChanges(next, SessionChanges::between(*old, next));
    EXPECT_FALSE(store.lastWriteError());
    next.title = QStringLiteral("Renamed");
    store.save(next);
    EXPECT_FALSE(store.lastWriteError());
    // Holds the longer transcript and the new title at once, so the whole save must not have
    // undone the partial one.
    EXPECT_EQ(store.session(kept), next);
    store.setDeletedAt(Date{30}, {doomed});
    EXPECT_FALSE(store.lastWriteError());
    store.deleteSessions({doomed});
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_FALSE(store.session(doomed));

    // The doomed meeting's segment went with it; the rest stays as it was,
    // and the file is still of the same version.
    auto& db = container.container->database();
    // Two segments went in and one is left. The store was never asked to delete a segment; the row
    // goes with its meeting, as ON DELETE CASCADE in the schema provides.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM TranscriptSegment"), 1);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM PromptTemplate"), 1);
    // The kept meeting has been written twice since it was inserted, and its verticalRaw has to
    // stand through both saves.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Meeting WHERE verticalRaw = 'legal'"), 1);
    EXPECT_EQ(db.userVersion(), 10000);
}

TEST(StoreOpening, RefusedFilesKeepEveryByte) {
    struct Case {
        const char* name;
        // Builds the file at the given path and has to close every connection before it returns,
        // because the bytes to compare are read straight afterwards.
        std::function<void(const QString&)> make;
        // The reason the container has to give. It is compared as well, so a file refused on the
        // wrong ground fails the test.
        StoreRefusal reason;
    };
    const std::vector<Case> cases = {
        {"a newer schema version",
         [](const QString& p) { sqlite::Database::openFile(p).setUserVersion(20000); },
         StoreRefusal::unknownVersion},
        {"another program's database",
         [](const QString& p) { sqlite::Database::openFile(p).exec("CREATE TABLE Something (x)"); },
         StoreRefusal::foreignTables},
        {"a damaged store", makeDamagedStore, StoreRefusal::damaged},
        {"a column renamed in the schema text",
         [](const QString& p) {
             {
                 // Inner block again: the store has to be closed before the column is renamed in
                 // the file's bytes.
                 SessionModelContainer container(p, false);
                 ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
                 for (int i = 0; i < 3; ++i)
                     store.save(makeSession(newUuid(), i, QStringLiteral("S%1").arg(i), "words",
                                            std::nullopt, {{"auto", "Gist"}}));
             }
             // A failed ASSERT in here leaves only the lambda; the loop below still goes on to
             // open the file.
             ASSERT_TRUE(kr::test::renameInsightColumnInFile(p));
             // SQLite itself finds nothing wrong with the file.
             auto db = sqlite::Database::openFile(p, sqlite::Database::Mode::readOnly);
             auto st = db.prepare("PRAGMA integrity_check");
             ASSERT_TRUE(st.step());
             ASSERT_EQ(st.textIfText(0), QStringLiteral("ok"));
         },
         StoreRefusal::unreadable},
        // Each of these passes SQLite's integrity check and has every column
        // the store reads; reading or writing it would run the file's own
        // code: a load that never ends, a save that deletes the other
        // sessions, a delete that takes others with it.
        {"a view with the columns of Insight in its place",
         [](const QString& p) {
             // Offers every column name the store expects, so a check of names alone would accept
             // it. Joining the endless n with Meeting gives rows without end, each x with an id of
             // its own: 1 becomes 00000001 and 10 becomes 0000000A.
             const std::string view = std::string("CREATE VIEW \"Insight\" AS ") + endlessRows +
                                      "SELECT printf('%08X', x) AS id, 1.0 AS createdAt, "
                                      "'auto' AS kind, NULL AS templateID, 'x' AS content, "
                                      "'local' AS modelIdentifier, m.id AS meeting "
                                      "FROM n, \"Meeting\" m";
             // The rename comes first because the view takes over the name Insight. The pointer
             // from view.c_str() holds because view outlives the call.
             makeChangedStore(p,
                              {"ALTER TABLE \"Insight\" RENAME TO \"InsightRows\"", view.c_str()});
         },
         StoreRefusal::damaged},
        {"a trigger that deletes the other meetings",
         [](const QString& p) {
             // Inserting a fourth meeting would fire this and leave that one alone in the table,
             // with the three saved earlier gone.
             makeChangedStore(p, {"CREATE TRIGGER \"keep_one\" AFTER INSERT ON \"Meeting\" "
                                  "BEGIN DELETE FROM \"Meeting\" WHERE id <> NEW.id; END"});
         },
         StoreRefusal::damaged},
        {"an index of another program's",
         [](const QString& p) {
             // An index on an expression makes SQLite evaluate that expression whenever a meeting
             // is written, so an index too can bring in work the store did not ask for.
             makeChangedStore(p, {"CREATE INDEX \"by_title\" ON \"Meeting\" (lower(title))"});
         },
         StoreRefusal::damaged},
        {"a table of another program's",
         [](const QString& p) { makeChangedStore(p, {"CREATE TABLE \"Notes\" (x)"}); },
         StoreRefusal::damaged},
        {"an index of the store's missing",
         [](const QString& p) { makeChangedStore(p, {"DROP INDEX \"Meeting_list\""}); },
         StoreRefusal::damaged},
        {"meetings whose deletion cascades onto each other",
         [](const QString& p) {
             // With this change a meeting can name another meeting in verticalRaw, and deleting
             // the one named would delete the other with it.
             makeStoreDefinedOtherwise(p, "Meeting", R"("verticalRaw" TEXT)",
                                       R"("verticalRaw" TEXT REFERENCES "Meeting"("id") )"
                                       R"(ON DELETE CASCADE)");
         },
         StoreRefusal::damaged},
        {"insights limited by a constraint of another program's",
         [](const QString& p) {
             // Only texts of one or two characters would be accepted: a briefing such as "Gist",
             // with four, could no longer be written.
             makeStoreDefinedOtherwise(p, "Insight", R"("content" TEXT)",
                                       R"("content" TEXT CHECK (length("content") < 3))");
         },
         StoreRefusal::damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString path = tmp.path() + "/KestrelRoom.store";
        c.make(path);
        // Taken after the file is finished and before the container touches it, so any difference
        // found later comes from the attempt to open it.
        const QByteArray before = bytesOf(path);
        // Two unreadable files would compare as equal, both being empty, and the check at the end
        // would then prove nothing.
        ASSERT_FALSE(before.isEmpty());
        try {
            SessionModelContainer container(path, false);
            // Reached only if the constructor did not throw. ADD_FAILURE records the failure
            // without leaving the loop, so the bytes are still compared and the other cases still
            // run.
            ADD_FAILURE() << "opened";
        } catch (const ModelContainerError& e) {
            EXPECT_EQ(e.reason(), c.reason) << e.what();
        }
        // Header, change counter and pages alike.
        EXPECT_EQ(bytesOf(path), before);
    }
}

// Statistics are no code: a store a database tool analyzed stays the library.
TEST(StoreOpening, AStoreAnalyzedByADatabaseToolOpensAndReads) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/KestrelRoom.store";
    // A limit of 0 lets ANALYZE read the indexes in full. The setting belongs to the connection,
    // and both statements run on the same one.
    makeChangedStore(path, {"PRAGMA analysis_limit = 0", "ANALYZE"});
    {
        auto db = sqlite::Database::openFile(path, sqlite::Database::Mode::readOnly);
        // Makes sure that the statistics table exists. Without it the test would only open an
        // ordinary store, while with it the file holds a table that is not in the store's own
        // schema.
        ASSERT_EQ(scalar(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_stat1'"), 1);
    }
    SessionModelContainer container(path, false);
    ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
    EXPECT_EQ(store.summaries().size(), 3u);
    // Writing has to work too, not just opening and reading; the list grows from 3 to 4.
    store.save(makeSession(newUuid(), 9, QStringLiteral("S9"), "words", std::nullopt, {}));
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_EQ(store.summaries().size(), 4u);
}

TEST(StoreOpening, OnlyAStoreInUseIsSwitchedToTheWriteAheadLog) {
    QTemporaryDir tmp;
    const QString fresh = tmp.path() + "/fresh.store";
    { SessionModelContainer container(fresh, false); }
    // SQLite records the write-ahead mode in the file itself, so a new connection can still see it
    // after the container has closed.
    EXPECT_EQ(journalMode(fresh), QStringLiteral("wal"));

    // A store of the current version with the classic journal, as another
    // tool might leave it, is taken and switched.
    const QString classic = tmp.path() + "/classic.store";
    {
        auto db = sqlite::Database::openFile(classic);
        // Prepares the tables directly, without a container. The journal mode stays at SQLite's
        // default, which the next check confirms as the starting point.
        prepareStore(db, SessionModelContainer::schema());
    }
    EXPECT_EQ(journalMode(classic), QStringLiteral("delete"));
    {
        SessionModelContainer container(classic, false);
        ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
        // A write and a read while the container is open show that the store works after the
        // switch as well.
        store.save(makeSession(newUuid(), 1));
        EXPECT_EQ(store.summaries().size(), 1u);
    }
    EXPECT_EQ(journalMode(classic), QStringLiteral("wal"));
}

// A fetch that fails after the store opened is reported, never an empty
// library.
TEST(StoreOpening, AFetchThatFailsIsReported) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/KestrelRoom.store";
    SessionModelContainer container(path, false);
    ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"),
                             tmp.path() + "/Sessions");
    const QUuid id = newUuid();
    // The first session gets the known id so that it can be asked for by itself later on.
    for (int i = 0; i < 3; ++i)
        store.save(makeSession(i == 0 ? id : newUuid(), i, QStringLiteral("S%1").arg(i)));
    // The same calls succeed first, with the flag down, so the failures further on can only come
    // from the rename.
    EXPECT_EQ(store.load().size(), 3u);
    EXPECT_FALSE(store.lastReadFailed());
    EXPECT_EQ(store.summaries().size(), 3u);
    EXPECT_FALSE(store.lastReadFailed());

    // Done on the container's own connection after the store has opened, so the checks at opening
    // cannot catch it. Statements that name the column kind fail from here on.
    container.container->database().exec("ALTER TABLE Insight RENAME COLUMN kind TO kine");
    // The result alone looks just like an empty library; only lastReadFailed tells the two apart,
    // so a caller has to ask for it after the read.
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(store.lastReadFailed());
    EXPECT_FALSE(store.session(id));
    EXPECT_TRUE(store.lastReadFailed());
    // The list still reads, and says so.
    EXPECT_EQ(store.summaries().size(), 3u);
    // The flag speaks of the latest read only: a list that loads clears what the failed session()
    // left behind.
    EXPECT_FALSE(store.lastReadFailed());
}

// Whatever a file makes a statement do, it ends: computing without end,
// giving rows without end, or run by exec.
TEST(StoreOpening, NoStatementRunsLongerThanItsConnectionAllows) {
    auto db = sqlite::Database::openInMemory();
    EXPECT_EQ(db.statementTimeLimit(), sqlite::Database::defaultStatementTimeLimit);
    // Set on the connection and short, so that the three endless statements below each end soon.
    // The default was checked before it is replaced.
    db.setStatementTimeLimit(std::chrono::milliseconds(50));
    db.exec("CREATE TABLE t (x)");
    // True only if the statement ended by being interrupted. Finishing normally or failing with
    // another SQLite error gives false, so an ordinary mistake in the SQL cannot pass for the time
    // limit.
    const auto stopped = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const sqlite::Error& e) {
            // Extended result codes keep the primary code in their low eight bits; the mask lets
            // any kind of interrupt match.
            return (e.code() & 0xff) == SQLITE_INTERRUPT;
        }
        return false;
    };
    const std::string count = std::string(endlessRows) + "SELECT count(*) FROM n";
    // The count has no first row to give before n ends, so this single step would never return by
    // itself.
    EXPECT_TRUE(stopped([&] {
        auto st = db.prepare(count);
        st.step();
    }));
    // Here each step returns quickly with a row. The limit has to span the statement as a whole,
    // because a limit on single steps would never be reached.
    EXPECT_TRUE(stopped([&] {
        auto st = db.prepare(std::string(endlessRows) + "SELECT x FROM n");
        while (st.step()) {
        }
    }));
    EXPECT_TRUE(stopped([&] {
        // The exception from the endless exec leaves the block before commit, and tx is destroyed
        // on the way out. That undoes the insert, so t is empty afterwards although the INSERT
        // itself succeeded.
        sqlite::Transaction tx(db);
        db.exec("INSERT INTO t VALUES (1)");
        db.exec(count.c_str());
        tx.commit();
    }));
    // The transaction it ran in was rolled back; the connection goes on.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 0);
    // The time used up by the stopped statements must not count against later ones: a new
    // statement on the same connection still runs.
    auto st = db.prepare("SELECT 1");
    EXPECT_TRUE(st.step());
}
