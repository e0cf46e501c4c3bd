/*
 * Drives the database-backed session store through its calls while a second SQLite connection
 * inspects its rows, plants odd ones, and adds triggers that make chosen statements fail. A saved
 * session becomes a Meeting row with an Insight row for each briefing; when the database refuses
 * it, it goes to a JSON file in the sessions folder and lastWriteError() says so. Later tests
 * follow such files through listing, deletion and the return to the database by
 * takeBackKeptSessions(). Since lastWriteError() speaks of the latest write, it is checked before
 * the next one is made.
 */
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "SessionChangeCases.h"
#include "StoreTestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kr;
using kr::test::makeSession;
using kr::test::touch;

namespace {

// Member order matters. The container needs the path inside the temporary folder and the store
// needs the container, and destruction in reverse closes the database before the folder is
// removed. Each test gets a fixture of its own and so starts with an empty store.
class ObjectStoreTest : public ::testing::Test {
protected:
    QString storePath() const { return tmp.path() + "/KestrelRoom.store"; }
    QString recordings() const { return tmp.path() + "/Recordings"; }
    // A connection of its own, as another process would have.
    sqlite::Database raw() const {
        return sqlite::Database::openFile(storePath(), sqlite::Database::Mode::readWrite);
    }
    // Returns the first column of the first row, or -1 when there is no row, which no count can
    // be. The argument is bound only when it is not a null string, so statements without a
    // parameter can leave it out.
    static std::int64_t scalar(sqlite::Database& db, const char* sql, const QString& arg = {}) {
        auto st = db.prepare(sql);
        if (!arg.isNull())
            st.bind(1, arg);
        return st.step() ? st.columnInt(0) : -1;
    }
    // A row written by hand, with only the columns given.
    static void insertRow(sqlite::Database& db, const QString& id, const char* titleSql,
                          const char* startedAtSql) {
        // Title and date are pasted in as SQL expressions instead of being bound, so that the
        // caller picks the storage class: NULL, x'00ff' for a blob, or a quoted text where a
        // number belongs. A text has to bring its own quotes.
        const std::string sql =
            std::string("INSERT INTO Meeting (id, title, startedAt, duration, isPending) VALUES "
                        "(?1, ") +
            titleSql + ", " + startedAtSql + ", NULL, NULL)";
        auto st = db.prepare(sql);
        st.bind(1, id);
        st.run();
    }

    QString sessions() const { return tmp.path() + "/Sessions"; }

    QTemporaryDir tmp;
    SessionModelContainer container{storePath(), false};
    ObjectSessionStore store{container, recordings(), QStringLiteral("local"), sessions()};
};

} // namespace

// The second save finds the row by its id and updates it. The meeting keeps date 10 although 99 is
// passed; the 99 shows up as the creation time of the new insight instead. The briefings are
// replaced as a set, so of "auto" and "actions" only the new "auto" row is left.
TEST_F(ObjectStoreTest, NewSessionsBecomeCorporateCompleteMeetingsAndKeepTheirFirstDate) {
    EXPECT_EQ(store.storePath(), storePath());
    const QUuid id = newUuid();
    store.save(makeSession(id, 10, "first", "", std::nullopt,
                           {{QStringLiteral("auto"), QStringLiteral("A")},
                            {QStringLiteral("actions"), QStringLiteral("B")}}));
    store.save(makeSession(id, 99, "renamed", "", std::nullopt,
                           {{QStringLiteral("auto"), QStringLiteral("C")}}));
    // A separate connection sees only what was committed, so these counts also show that the saves
    // were finished.
    auto db = raw();
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Meeting"), 1);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Meeting WHERE verticalRaw = 'corporate' AND "
                         "statusRaw = 'complete' AND endedAt IS NULL AND audioSourceApp IS NULL"),
              1);
    EXPECT_EQ(scalar(db,
                     "SELECT count(*) FROM Insight WHERE modelIdentifier = 'local' AND "
                     "createdAt = 99 AND kind = 'auto' AND content = 'C' AND templateID IS NULL"),
              1);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Insight"), 1);
    const auto back = store.session(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->date, Date{10});
    EXPECT_EQ(back->title, QStringLiteral("renamed"));
}

// Of five planted rows the list shows one and a full load three. A NULL or blob title drops a row
// from the list but not from the load, while a text date or an id that is not a UUID drops it from
// both.
TEST_F(ObjectStoreTest, ListRowsFollowTheColumnRulesWhileLoadReadsWholeMeetings) {
    const QUuid plain = newUuid(), noTitle = newUuid(), blobTitle = newUuid();
    {
        auto db = raw();
        insertRow(db, uuidText(plain), "'plain'", "5");
        insertRow(db, uuidText(noTitle), "NULL", "6");
        insertRow(db, uuidText(blobTitle), "x'00ff'", "7");
        insertRow(db, uuidText(newUuid()), "'text date'", "'yesterday'");
        insertRow(db, QStringLiteral("not-a-uuid"), "'bad id'", "8");
    }
    const auto rows = store.summaries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, plain);
    // Duration and pending flag were inserted as NULL and read as 0 and false.
    EXPECT_EQ(rows[0].duration, 0);
    EXPECT_FALSE(rows[0].isPending);

    const auto loaded = store.load();
    // Newest first: the blob title has date 7, the row without a title 6, and the plain one 5.
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].id, blobTitle);
    EXPECT_EQ(loaded[1].id, noTitle);
    EXPECT_EQ(loaded[1].title, QString());
    const auto p = store.session(plain);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->transcript, QString()); // no notes
    EXPECT_TRUE(p->paragraphStarts.empty());
}

// The list and map columns are JSON text another program may have written:
// one nested past the limit reads as a damaged column, empty, and the rest of
// the session stays.
TEST_F(ObjectStoreTest, AJsonColumnNestedBeyondTheLimitReadsAsEmpty) {
    const QUuid id = newUuid();
    Session s = makeSession(id, 1, "nested", "words");
    s.paragraphStarts = {0, 2};
    s.translatedBriefings = {{QStringLiteral("auto"), QStringLiteral("Kurz")}};
    store.save(s);
    {
        auto db = raw();
        auto st = db.prepare("UPDATE Meeting SET paragraphStarts = ?1, translatedBriefings = ?2, "
                             "translatedBriefingsRefined = ?3");
        // 65 arrays are one level more than the 64 that a session file may have, counting the
        // record itself. The second column goes far beyond that, and the third is a sound value
        // that must survive beside the two damaged ones.
        st.bind(1, QByteArray(65, '[') + QByteArray(65, ']'));
        st.bind(2, "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
        st.bind(3, QByteArray("{\"auto\": true}"));
        st.run();
    }
    const auto back = store.session(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->transcript, QStringLiteral("words"));
    EXPECT_TRUE(back->paragraphStarts.empty());
    EXPECT_TRUE(back->translatedBriefings.empty());
    EXPECT_EQ(back->translatedBriefingsRefined, (FlagMap{{QStringLiteral("auto"), true}}));
}

TEST_F(ObjectStoreTest, AWriteOfWhatChangedTouchesOnlyItsColumnsAndBriefings) {
    const QUuid id = newUuid();
    const Session stored = kr::test::fullSession(id, 10);
    store.save(stored);
    auto db = raw();
    // The id of an insight row serves as its fingerprint: a row left alone keeps its id, and one
    // written anew gets another.
    const auto insightID = [&](const char* kind) {
        auto st = db.prepare("SELECT id FROM Insight WHERE meeting = ?1 AND kind = ?2");
        st.bind(1, uuidText(id));
        st.bind(2, QString::fromLatin1(kind));
        return st.step() ? st.columnText(0) : QString();
    };
    const QString actions = insightID("actions");
    const QString summary = insightID("auto");
    {
        // Changed behind the store's back: a write of other columns keeps it.
        auto st = db.prepare("UPDATE Meeting SET title = 'Named elsewhere' WHERE id = ?1");
        st.bind(1, uuidText(id));
        st.run();
    }
    // Differs from the stored session in transcript, duration and one briefing. The title is the
    // old one in both, so it is not among the changes and the name set behind the store's back
    // must stay.
    Session next = stored;
    next.transcript += QStringLiteral(" Third paragraph.");
    next.duration = 70;
    next.briefings[QStringLiteral("auto")] = QStringLiteral("Summary, longer");
    const SessionChanges changes = SessionChanges::between(stored, next);
    // The transcript only grew at its end, so it can be written as a new tail on the stored text.
    // Without this check the test could pass without using the splice at all.
    ASSERT_TRUE(changes.splicesTranscript());
    store.saveChanges(next, changes);
    EXPECT_FALSE(store.lastWriteError());

    const auto read = store.session(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, QStringLiteral("Named elsewhere"));
    EXPECT_EQ(read->transcript, next.transcript);
    EXPECT_EQ(read->duration, 70);
    EXPECT_EQ(read->briefings, next.briefings);
    // Only the changed briefing's row was written again.
    EXPECT_EQ(insightID("actions"), actions);
    // A changed briefing is not updated in place; its row is replaced and has a new id.
    EXPECT_NE(insightID("auto"), summary);
}

// Runs each listed change through saveChanges() and uses the ids of untouched insight rows to tell
// a partial write from a whole one. A fallback to a whole save would give the right content but
// new ids, and so be caught here.
TEST_F(ObjectStoreTest, EveryKindOfChangeIsWrittenWithoutAWholeSave) {
    auto db = raw();
    // Insight rows by kind; a whole save makes every one anew.
    const auto insightIDs = [&](const QUuid& id) {
        std::map<QString, QString> out;
        auto st = db.prepare("SELECT kind, id FROM Insight WHERE meeting = ?1");
        st.bind(1, uuidText(id));
        while (st.step())
            out[st.columnText(0)] = st.columnText(1);
        return out;
    };
    // The null id serves only to find out how many cases there are. Each round then builds the
    // cases again with an id of its own, so the rows of one case never mix with those of another.
    const size_t count = kr::test::sessionChangeCases(QUuid()).size();
    for (size_t i = 0; i < count; ++i) {
        const QUuid id = newUuid();
        // Takes a copy, since the vector it is picked from is a temporary that is gone after this
        // line.
        const auto c = kr::test::sessionChangeCases(id)[i];
        SCOPED_TRACE(c.name);
        store.save(c.stored);
        const auto before = insightIDs(id);
        // Without any rows beforehand the loop below would compare nothing and pass.
        ASSERT_FALSE(before.empty());
        store.saveChanges(c.next, c.expected);
        EXPECT_FALSE(store.lastWriteError());
        const auto after = insightIDs(id);
        for (const auto& [kind, row] : before) {
            const auto& changed = c.expected.briefingKinds;
            // Kinds listed as changed are left out, because their rows may rightly be new or gone.
            if (std::find(changed.begin(), changed.end(), kind) == changed.end()) {
                EXPECT_TRUE(after.contains(kind) && after.at(kind) == row) << kind.toStdString();
            }
        }
    }
}

// A transcript may hold U+0000, at which SQLite's text functions stop. Three edits in a row have
// to be written as splices all the same: one that adds, one that rewrites the end and one that
// cuts.
TEST_F(ObjectStoreTest, ATranscriptHoldingU0000IsSplicedNotWrittenWhole) {
    const QUuid id = newUuid();
    QString text = QStringLiteral("First") + QChar(0) + QStringLiteral(" paragraph.");
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("\n\nParagraph %1.").arg(i) + QChar(0);
    const Session stored = makeSession(id, 10, QStringLiteral("T"), text);
    store.save(stored);
    auto db = raw();
    // On a text value length() counts characters up to the first U+0000, which would give 5 here.
    // The cast to a blob counts every stored byte, so the result can be compared with the size in
    // UTF-8.
    const auto storedBytes = [&] {
        return scalar(db, "SELECT length(CAST(notes AS BLOB)) FROM Meeting WHERE id = ?1",
                      uuidText(id));
    };
    ASSERT_EQ(storedBytes(), text.toUtf8().size());

    struct Step {
        const char* name;
        QString transcript;
    };
    const QString newer = text + QStringLiteral("\n\nNew") + QChar(0) + QStringLiteral(" one.");
    // The second step swaps the last four characters, "one.", for "été.", also four characters but
    // six bytes, so mixing up character and byte positions would show. The third keeps "First",
    // the five characters before the first U+0000.
    const std::vector<Step> steps = {
        {"a paragraph added", newer},
        {"the last paragraph rewritten", newer.chopped(4) + QString::fromUtf8("\u00e9t\u00e9.")},
        {"the text cut before a U+0000", text.first(5)},
    };
    Session before = stored;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        {
            // Changed behind the store's back: only a whole save would undo it.
            auto st = db.prepare("UPDATE Meeting SET title = 'Elsewhere' WHERE id = ?1");
            st.bind(1, uuidText(id));
            st.run();
        }
        Session next = before;
        next.transcript = step.transcript;
        const SessionChanges changes = SessionChanges::between(before, next);
        ASSERT_TRUE(changes.splicesTranscript());
        // The added paragraph is 11 characters long and the stored text 1,607, so a tail below 20
        // cannot be the whole transcript.
        EXPECT_LT(changes.tail.size(), 20);
        store.saveChanges(next, changes);
        EXPECT_FALSE(store.lastWriteError());
        const auto read = store.session(id);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->title, QStringLiteral("Elsewhere")) << "written whole";
        EXPECT_EQ(read->transcript, step.transcript);
        // The byte count has to match exactly, so that nothing of the old text lingers behind the
        // new end.
        EXPECT_EQ(storedBytes(), step.transcript.toUtf8().size());
        // The next step is compared with what this one stored, so the three edits build on each
        // other.
        before = next;
    }
}

// A splice is made against a known text. The caller believes that "Hello" is stored, but the row
// now holds "Hullo there", and adding " world" to that would give a text nobody wrote. The store
// has to notice the difference and write the session whole, which also puts the title back to "T".
TEST_F(ObjectStoreTest, ASpliceNeedsTheStoredTextItWasMadeFromElseTheSessionIsWrittenWhole) {
    const QUuid id = newUuid();
    const Session stored = makeSession(id, 10, QStringLiteral("T"), QStringLiteral("Hello"));
    store.save(stored);
    {
        auto db = raw();
        auto st = db.prepare(
            "UPDATE Meeting SET notes = 'Hullo there', title = 'Elsewhere' WHERE id = ?1");
        st.bind(1, uuidText(id));
        st.run();
    }
    Session next = stored;
    next.transcript = QStringLiteral("Hello world");
    store.saveChanges(next, SessionChanges::between(stored, next));
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_EQ(store.session(id), next);

    // A session the store does not hold is written whole, too.
    const QUuid missing = newUuid();
    const Session before = makeSession(missing, 20, QStringLiteral("M"), QStringLiteral("Text"));
    Session after = before;
    after.transcript = QStringLiteral("Text and more");
    // There is no row to splice into, so the session arrives complete, with its date and title,
    // although only its transcript changed.
    store.saveChanges(after, SessionChanges::between(before, after));
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_EQ(store.session(missing), after);
}

// Asks SQLite for its plan instead of running the query. With a covering index the list is
// answered without reading the table, where the transcripts are. The statement is spelled out
// here, so a change to the columns or order of the list has to be made here too.
TEST_F(ObjectStoreTest, ListReadIsAnsweredFromTheListIndexAlone) {
    auto db = raw();
    auto st = db.prepare("EXPLAIN QUERY PLAN SELECT id, title, startedAt, audioFileName, duration, "
                         "deletedAt, isPending, detectedType FROM Meeting ORDER BY startedAt DESC, "
                         "id");
    QString plan;
    // The fourth column of a query plan row is its readable description.
    while (st.step())
        plan += st.columnText(3) + '\n';
    EXPECT_TRUE(plan.contains("COVERING INDEX Meeting_list")) << plan.toStdString();
    // A temporary B-tree would mean that SQLite sorts the rows itself instead of taking their
    // order from the index.
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
}

TEST_F(ObjectStoreTest, AnInMemoryStoreListsDeletesAndMarksByTheSameStatements) {
    SessionModelContainer memory(storePath() + ".unused", true);
    ObjectSessionStore mem(memory, recordings(), QStringLiteral("local"));
    EXPECT_FALSE(mem.storePath());
    EXPECT_FALSE(QFile::exists(storePath() + ".unused"));
    const QUuid a = newUuid(), b = newUuid();
    ASSERT_TRUE(touch(recordings() + "/a.wav"));
    mem.save(makeSession(a, 1, "a", "", QStringLiteral("a.wav")));
    mem.save(makeSession(b, 3, "b"));
    // The list's column rules hold in memory as on disk: an untitled row is
    // not listed, though a whole load reads it.
    insertRow(memory.container->database(), uuidText(newUuid()), "NULL", "2");
    // The row without a title has date 2 and would stand between b with 3 and a with 1. The list
    // leaves it out, so it has two rows where the load has three.
    const auto rows = mem.summaries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, b);
    EXPECT_EQ(mem.load().size(), 3u);
    mem.setDeletedAt(Date{3}, {a});
    EXPECT_FALSE(mem.lastWriteError());
    EXPECT_EQ(mem.session(a)->deletedAt, Date{3});
    // Rows are ordered by session date, so marking a as deleted leaves it second.
    EXPECT_EQ(mem.summaries()[1].deletedAt, Date{3});
    mem.deleteSessions({a});
    EXPECT_FALSE(mem.lastWriteError());
    EXPECT_FALSE(mem.session(a));
    EXPECT_FALSE(QFile::exists(recordings() + "/a.wav"));
    EXPECT_EQ(mem.load().size(), 2u);
}

TEST_F(ObjectStoreTest, AListThatCannotBeReadHoldsOnlyTheSessionsKeptAsFiles) {
    const QUuid stored = newUuid(), refused = newUuid();
    store.save(makeSession(stored, 1, "stored"));
    {
        auto db = raw();
        // Fires only when a briefing is written, which is why the session to be refused has one.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Insight BEGIN SELECT RAISE(ABORT, "
                "'refused'); END");
    }
    store.save(makeSession(refused, 2, "refused", "", std::nullopt,
                           {{QStringLiteral("auto"), QStringLiteral("A")}}));
    ASSERT_EQ(store.lastWriteError(), StoreWriteError::keptAsFile);
    // The table the list reads is gone (as a damaged page would make it): no
    // second way round, only what is kept as files is listed.
    store.container()->database().exec("ALTER TABLE Meeting RENAME TO Gone");
    // The stored session is absent although its row still exists under the other table name; a
    // failed read gives a shorter list, not an error.
    const auto rows = store.summaries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, refused);
    store.setDeletedAt(Date{5}, {stored});
    // A statement that fails is reported as not written, unlike an id that is simply not found,
    // which counts as no failure.
    EXPECT_EQ(store.lastWriteError(), StoreWriteError::notWritten);
    store.deleteSessions({stored});
    EXPECT_EQ(store.lastWriteError(), StoreWriteError::notWritten);
    store.container()->database().exec("ALTER TABLE Gone RENAME TO Meeting");
    // Back under its old name, the table still has the row, neither deleted nor marked.
    EXPECT_EQ(store.session(stored)->deletedAt, std::nullopt);
}

// Rows have to go before recordings. If the recording went first and the delete then failed, the
// session would remain and point to a file that is gone. Both kinds of store are checked.
TEST_F(ObjectStoreTest, RecordingsStayWhenTheRowsCannotBeDeleted) {
    SessionModelContainer memory(std::nullopt, true);
    ObjectSessionStore mem(memory, recordings(), QStringLiteral("local"));
    for (auto* s : {&store, &mem}) {
        const QUuid id = newUuid();
        ASSERT_TRUE(touch(recordings() + "/take.wav"));
        s->save(makeSession(id, 1, "t", "", QStringLiteral("take.wav")));
        // The file store gets its trigger through a second connection, which works because
        // triggers are part of the database file. An in-memory database cannot be reached that
        // way, so there the container's own connection is used.
        std::optional<sqlite::Database> own;
        if (s == &store)
            own.emplace(raw());
        sqlite::Database& db = own ? *own : memory.container->database();
        db.exec("CREATE TRIGGER keep BEFORE DELETE ON Meeting BEGIN SELECT RAISE(ABORT, 'kept'); "
                "END");
        s->deleteSessions({id});
        EXPECT_TRUE(s->session(id));
        EXPECT_TRUE(QFile::exists(recordings() + "/take.wav"));
        // With the trigger gone the same deletion succeeds and takes the recording along, so the
        // next round has to create the file again.
        db.exec("DROP TRIGGER keep");
        s->deleteSession(id);
        EXPECT_FALSE(s->session(id));
        EXPECT_FALSE(QFile::exists(recordings() + "/take.wav"));
    }
}

TEST_F(ObjectStoreTest, WithoutARecordingsFolderNoFileIsTouched) {
    // A second store on the same container, with no folder in which to look for recordings. The
    // session still names take.wav, but deleting it leaves the file in place.
    ObjectSessionStore noFolder(container, std::nullopt, QStringLiteral("local"));
    const QUuid id = newUuid();
    ASSERT_TRUE(touch(recordings() + "/take.wav"));
    noFolder.save(makeSession(id, 1, "t", "", QStringLiteral("take.wav")));
    noFolder.deleteSessions({id});
    EXPECT_FALSE(noFolder.session(id));
    EXPECT_TRUE(QFile::exists(recordings() + "/take.wav"));
}

// Both sessions get date 9, then it is cleared for a and for an id that is not stored. Session b
// keeps its 9, and the total of two shows that the unknown id did not create a row.
TEST_F(ObjectStoreTest, ClearingTheDeletionDateWritesNullForMatchingRowsOnly) {
    const QUuid a = newUuid(), b = newUuid();
    store.save(makeSession(a, 1));
    store.save(makeSession(b, 2));
    store.setDeletedAt(Date{9}, {a, b});
    store.setDeletedAt(std::nullopt, {a, newUuid()});
    auto db = raw();
    EXPECT_EQ(
        scalar(db, "SELECT count(*) FROM Meeting WHERE deletedAt IS NULL AND id = ?1", uuidText(a)),
        1);
    EXPECT_EQ(
        scalar(db, "SELECT count(*) FROM Meeting WHERE deletedAt = 9 AND id = ?1", uuidText(b)), 1);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Meeting"), 2);
}

TEST_F(ObjectStoreTest, ASessionTheStoreRefusesIsKeptAsASessionFileAndReported) {
    const QUuid id = newUuid();
    Session s = makeSession(id, 1, "first", "The transcript.");
    store.save(s);
    EXPECT_FALSE(store.lastWriteError());
    // The sessions folder is not made until a session has to be kept as a file.
    EXPECT_FALSE(QDir(sessions()).exists());

    auto db = raw();
    // The session is already stored, so saving it again is an update and this trigger stops it.
    // Reads still work.
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Meeting BEGIN SELECT RAISE(ABORT, 'no'); END");
    s.transcript = QStringLiteral("The transcript, longer now.");
    store.save(s);
    EXPECT_EQ(store.lastWriteError(), StoreWriteError::keptAsFile);
    FileSessionStore files(sessions(), recordings());
    EXPECT_EQ(files.session(id), s);
    // While both exist, session() answers from the database, so it returns the older text although
    // the file holds the newer one.
    EXPECT_EQ(store.session(id)->transcript, QStringLiteral("The transcript."));

    // Once it takes writes again, the store and the file stay alike.
    db.exec("DROP TRIGGER refuse");
    s.title = QStringLiteral("second");
    store.save(s);
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_EQ(store.session(id), s);
    // The successful save refreshes the existing file as well. If it kept the older text, taking
    // files back at a later start could overwrite the newer row with it.
    EXPECT_EQ(files.session(id), s);
}

TEST_F(ObjectStoreTest, WritesThatReachNeitherTheStoreNorAFileAreReported) {
    const QUuid id = newUuid();
    store.save(makeSession(id, 1));
    // A plain file where the sessions folder should be means that the folder cannot be made, so
    // the second way of keeping a session fails too.
    ASSERT_TRUE(touch(tmp.path() + "/blocked"));
    ObjectSessionStore blocked(container, recordings(), QStringLiteral("local"),
                               tmp.path() + "/blocked");
    auto db = raw();
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Meeting BEGIN SELECT RAISE(ABORT, 'no'); END");
    db.exec("CREATE TRIGGER keep BEFORE DELETE ON Meeting BEGIN SELECT RAISE(ABORT, 'no'); END");
    blocked.save(makeSession(id, 1, "lost"));
    EXPECT_EQ(blocked.lastWriteError(), StoreWriteError::notWritten);
    blocked.setDeletedAt(Date{5}, {id});
    EXPECT_EQ(blocked.lastWriteError(), StoreWriteError::notWritten);
    // The failed calls must leave the row as it was: present, and without a deletion date.
    EXPECT_FALSE(blocked.session(id)->deletedAt);
    blocked.deleteSessions({id});
    EXPECT_EQ(blocked.lastWriteError(), StoreWriteError::notWritten);
    EXPECT_TRUE(blocked.session(id));
    // Unknown sessions are no failure.
    blocked.deleteSessions({newUuid()});
    // The earlier failures do not stick: a later call that has nothing to do clears the report.
    EXPECT_FALSE(blocked.lastWriteError());
}

TEST_F(ObjectStoreTest, AReadOnlyStoreFileOpensAndKeepsSavesAsFiles) {
    // Permission bits do not hold back root, so the test means something only for an ordinary
    // user.
    KR_RUN_UNPRIVILEGED();
    store.save(makeSession(newUuid(), 1, "kept"));
    ASSERT_TRUE(QFile::setPermissions(storePath(), QFileDevice::ReadOwner));
    // Opening must not depend on being able to write. The tables are already there, so the
    // container can still serve reads.
    SessionModelContainer readOnly(storePath(), false);
    ObjectSessionStore ro(readOnly, recordings(), QStringLiteral("local"), sessions());
    EXPECT_EQ(ro.summaries().size(), 1u);
    const Session s = makeSession(newUuid(), 2, "new");
    ro.save(s);
    EXPECT_EQ(ro.lastWriteError(), StoreWriteError::keptAsFile);
    EXPECT_EQ(FileSessionStore(sessions(), recordings()).session(s.id), s);
}

TEST_F(ObjectStoreTest, SessionsKeptAsFilesGoBackIntoTheStoreAtTheNextStart) {
    ASSERT_TRUE(touch(recordings() + "/new.wav"));
    const QUuid grown = newUuid();
    Session older = makeSession(grown, 1, "grown", "Said so far.");
    store.save(older);
    {
        auto db = raw();
        // Two triggers are needed because the two sessions take different ways: the new one is
        // inserted and the known one updated.
        db.exec("CREATE TRIGGER refuseNew BEFORE INSERT ON Meeting BEGIN SELECT RAISE(ABORT, "
                "'no'); END");
        db.exec("CREATE TRIGGER refuseChange BEFORE UPDATE ON Meeting BEGIN SELECT RAISE(ABORT, "
                "'no'); END");
    }
    // A new session the store refused, and a later version of a stored one.
    const Session fresh =
        makeSession(newUuid(), 2, "new", "Every word.", QStringLiteral("new.wav"));
    store.save(fresh);
    ASSERT_EQ(store.lastWriteError(), StoreWriteError::keptAsFile);
    Session newer = older;
    newer.transcript = QStringLiteral("Said so far, and then some more.");
    store.save(newer);
    ASSERT_EQ(store.lastWriteError(), StoreWriteError::keptAsFile);
    {
        auto db = raw();
        db.exec("DROP TRIGGER refuseNew");
        db.exec("DROP TRIGGER refuseChange");
    }

    // The next start.
    ObjectSessionStore next{container, recordings(), QStringLiteral("local"), sessions()};
    // The first number counts the sessions taken back, the second those the database still
    // refuses.
    EXPECT_EQ(next.takeBackKeptSessions(), (ObjectSessionStore::KeptSessions{2, 0}));
    EXPECT_EQ(next.session(fresh.id), fresh);
    EXPECT_EQ(next.session(grown), newer);
    // A file that stayed behind would be taken back again at each start and could undo later
    // edits.
    EXPECT_TRUE(QDir(sessions()).entryList(QDir::Files).isEmpty()) << "the files are gone";
    // Deleting a session through a FileSessionStore removes its recording too. Clearing away a
    // file that was taken back must not, since the session lives on in the database.
    EXPECT_TRUE(QFile::exists(recordings() + "/new.wav")) << "the recording stays";
    auto db = raw();
    // Two rows, not three: the grown session updated its old row.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Meeting WHERE deletedAt IS NULL"), 2);
    // Nothing is left to take back.
    ObjectSessionStore third{container, recordings(), QStringLiteral("local"), sessions()};
    EXPECT_EQ(third.takeBackKeptSessions(), (ObjectSessionStore::KeptSessions{0, 0}));
}

TEST_F(ObjectStoreTest, ASessionTheStoreStillRefusesIsListedFromItsFileUntilTheUserDeletesIt) {
    ASSERT_TRUE(touch(recordings() + "/kept.wav"));
    const Session stored = makeSession(newUuid(), 1, "stored");
    store.save(stored);
    auto db = raw();
    // Stops inserts alone, so sessions already stored can still be changed and deleted.
    db.exec("CREATE TRIGGER refuseNew BEFORE INSERT ON Meeting BEGIN SELECT RAISE(ABORT, 'no'); "
            "END");
    const Session kept = makeSession(newUuid(), 2, "kept", "Words.", QStringLiteral("kept.wav"));
    store.save(kept);
    ASSERT_EQ(store.lastWriteError(), StoreWriteError::keptAsFile);

    // Still refused at the next start: listed, newest first, and read from its file.
    ObjectSessionStore next{container, recordings(), QStringLiteral("local"), sessions()};
    // Nothing was taken back and one session is still refused; its file has to stay, being its
    // only copy.
    EXPECT_EQ(next.takeBackKeptSessions(), (ObjectSessionStore::KeptSessions{0, 1}));
    const auto rows = next.summaries();
    // Rows from the database and from files are merged into one list by date, so the kept session
    // with 2 comes before the stored one with 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, kept.id);
    EXPECT_EQ(rows[0].audioFileName, QStringLiteral("kept.wav"));
    EXPECT_EQ(rows[1].id, stored.id);
    EXPECT_EQ(next.session(kept.id), kept);
    EXPECT_EQ(next.load().size(), 2u);

    // Moved to Recently Deleted: the file says so, and so would the next start.
    next.setDeletedAt(Date{50}, {kept.id});
    // The database has no row for this session, yet the call is no failure, because the date was
    // written to its file.
    EXPECT_FALSE(next.lastWriteError());
    // A fresh FileSessionStore reads the folder itself, so this shows what is on disk and not
    // something the store remembers.
    EXPECT_EQ(FileSessionStore(sessions(), recordings()).session(kept.id)->deletedAt, Date{50});
    EXPECT_EQ(next.session(kept.id)->deletedAt, Date{50});
    // Deleted for good: file and recording go, and nothing comes back.
    next.deleteSessions({kept.id});
    EXPECT_FALSE(next.lastWriteError());
    EXPECT_FALSE(next.session(kept.id));
    EXPECT_FALSE(QFile::exists(recordings() + "/kept.wav"));
    // The trigger goes first so that the zeros below prove something: a leftover file would now be
    // accepted and counted as one taken back.
    db.exec("DROP TRIGGER refuseNew");
    ObjectSessionStore third{container, recordings(), QStringLiteral("local"), sessions()};
    EXPECT_EQ(third.takeBackKeptSessions(), (ObjectSessionStore::KeptSessions{0, 0}));
    EXPECT_EQ(third.summaries().size(), 1u);
}
