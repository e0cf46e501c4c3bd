// One suite of behaviour that every session store keeps, run against the JSON
// file store, the object store on a file and the object store in memory.
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "SessionChangeCases.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace kr;
using kr::test::dates;
using kr::test::makeSession;
using kr::test::touch;

namespace {

// What the suite needs of a store beyond the interface: reopening it as the
// application would after a restart, counting what remains of a session, and
// damaging one stored record the way a crash or a bad disk would.
class FileHarness {
public:
    // Each call builds a separate store that shares only the directory with the ones before it, so
    // what a reopened store returns has to come from the files.
    std::unique_ptr<SessionStoring> open() {
        return std::make_unique<FileSessionStore>(dir_.path() + "/data/KestrelRoom/Sessions",
                                                  recordings());
    }
    // Sits beside Sessions under one parent. The test on recording names puts a file into that
    // parent to see whether a deletion can climb out.
    QString recordings() const { return dir_.path() + "/data/KestrelRoom/Recordings"; }
    // The session file and its briefings are one and the same.
    int remainingRows(const QUuid& id) {
        // Gives 1 or 0, while the object harnesses add up rows of three tables. Tests shared by
        // all harnesses can therefore compare the result with zero, but not with an exact number
        // of rows.
        return QFile::exists(dir_.path() + "/data/KestrelRoom/Sessions/" + uuidText(id) + ".json")
                   ? 1
                   : 0;
    }
    void damage(const QUuid& id) {
        const QString path = dir_.path() + "/data/KestrelRoom/Sessions/" + uuidText(id) + ".json";
        QFile f(path);
        // A failed ASSERT leaves just this function, which has to return void for that; the
        // calling test is marked failed but runs on.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Cutting the text in half loses the end of the JSON, so it no longer parses, yet the file
        // stays in place under the session's name.
        ASSERT_TRUE(f.resize(f.size() / 2));
    }

private:
    // Removes the directory when the harness goes. The harness belongs to the fixture, which
    // outlives the stores local to a test body.
    QTemporaryDir dir_;
};

class ObjectFileHarness {
public:
    std::unique_ptr<SessionStoring> open() {
        // The container object ends with this call while the returned store goes on being used, so
        // the store may not hold a reference to this local.
        SessionModelContainer container(storePath(), false);
        return std::make_unique<ObjectSessionStore>(container, recordings(),
                                                    QStringLiteral("local"));
    }
    QString recordings() const { return dir_.path() + "/Recordings"; }
    QString storePath() const { return dir_.path() + "/KestrelRoom.store"; }
    int remainingRows(const QUuid& id) {
        // A second connection, possibly beside a store that is still open. It sees only what has
        // been committed, so a deletion left in an open transaction would still count as rows.
        auto db = sqlite::Database::openFile(storePath(), sqlite::Database::Mode::readWrite);
        return countRows(db, id);
    }
    void damage(const QUuid& id) {
        auto db = sqlite::Database::openFile(storePath(), sqlite::Database::Mode::readWrite);
        corrupt(db, id);
    }

    // Meeting, insight and segment rows that belong to the session.
    static int countRows(sqlite::Database& db, const QUuid& id) {
        // ?1 stands in three places but is bound once. A meeting with two insights and no segments
        // gives 1 + 2 + 0 = 3; zero means that the child rows are gone too, not just the meeting.
        auto st = db.prepare("SELECT (SELECT count(*) FROM Meeting WHERE id = ?1) + "
                             "(SELECT count(*) FROM Insight WHERE meeting = ?1) + "
                             "(SELECT count(*) FROM TranscriptSegment WHERE meeting = ?1)");
        st.bind(1, uuidText(id));
        // No row gives -1 and not 0, so a query that fails to answer cannot pass for a session
        // with nothing left.
        return st.step() ? static_cast<int>(st.columnInt(0)) : -1;
    }
    // A start date that is no number: the row can no longer be a session.
    static void corrupt(sqlite::Database& db, const QUuid& id) {
        auto st = db.prepare("UPDATE Meeting SET startedAt = ?1 WHERE id = ?2");
        // SQLite's column affinity never converts a blob, so the two bytes stay a blob even in a
        // REAL column. Text that looks like a number would be turned back into one.
        st.bindBlob(1, QByteArray("\x01\x02", 2));
        st.bind(2, uuidText(id));
        st.run();
    }

private:
    QTemporaryDir dir_;
};

class ObjectMemoryHarness {
public:
    // In memory there is no disk to reopen from; a new store on the same
    // container is the closest a restart gets.
    std::unique_ptr<SessionStoring> open() {
        // Every store opened here works on the one container_, which is what lets a later store
        // find the sessions of an earlier one.
        return std::make_unique<ObjectSessionStore>(container_, recordings(),
                                                    QStringLiteral("local"));
    }
    QString recordings() const { return dir_.path() + "/Recordings"; }
    int remainingRows(const QUuid& id) {
        // A database in memory has no path for a second connection to open, so counting and
        // damaging go through the container's own connection.
        return ObjectFileHarness::countRows(container_.container->database(), id);
    }
    void damage(const QUuid& id) {
        ObjectFileHarness::corrupt(container_.container->database(), id);
    }

private:
    QTemporaryDir dir_;
    SessionModelContainer container_{std::nullopt, true};
};

template <typename Harness>
class StoreConformance : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, and with it a new directory or memory
    // database. The exact session counts in the tests rely on starting empty.
    Harness harness;
};

using Harnesses = ::testing::Types<FileHarness, ObjectFileHarness, ObjectMemoryHarness>;
// Runs each test below once per harness type. A further store joins the suite with a harness that
// offers open, recordings, remainingRows and damage. The tests write this->harness because the
// base class depends on the type parameter.
TYPED_TEST_SUITE(StoreConformance, Harnesses);

// Keeps the order of the rows, since the callers compare order as well as content.
std::vector<QUuid> ids(const std::vector<SessionSummary>& rows) {
    std::vector<QUuid> out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

} // namespace

TYPED_TEST(StoreConformance, RecordsComeBackNewestFirstAfterReopening) {
    const QUuid a = newUuid(), b = newUuid(), c = newUuid();
    {
        // The block closes the first store before the second one opens, so the checks after it do
        // not lean on what the first held in memory.
        auto store = this->harness.open();
        EXPECT_TRUE(store->load().empty());
        EXPECT_TRUE(store->summaries().empty());
        store->save(kr::test::fullSession(a, 10));
        store->save(makeSession(b, 30, QStringLiteral("thirty")));
        store->save(makeSession(c, 20, QStringLiteral("twenty")));
    }
    auto store = this->harness.open();
    const auto loaded = store->load();
    // Saved as 10, 30, 20, so neither the order of saving nor its reverse would pass for newest
    // first.
    EXPECT_EQ(dates(loaded), (std::vector<double>{30, 20, 10}));
    EXPECT_EQ(ids(store->summaries()), (std::vector<QUuid>{b, c, a}));
    // Every field survives the trip through the store.
    EXPECT_EQ(store->session(a), kr::test::fullSession(a, 10));
    // The oldest session comes last, so back() is a, the one with all fields filled.
    EXPECT_EQ(store->summaries().back(), kr::test::fullSession(a, 10).summary());
    EXPECT_FALSE(store->session(newUuid()));
}

TYPED_TEST(StoreConformance, SavingAgainReplacesTheRecordWhole) {
    auto store = this->harness.open();
    const QUuid id = newUuid();
    store->save(makeSession(id, 5, QStringLiteral("first"), QStringLiteral("one"), std::nullopt,
                            {{QStringLiteral("auto"), QStringLiteral("A")},
                             {QStringLiteral("actions"), QStringLiteral("B")}}));
    // Keeps one briefing kind with new text and drops "actions". Equality with the second session
    // fails if the old "actions" entry is merely left standing.
    Session second =
        makeSession(id, 5, QStringLiteral("second"), QStringLiteral("two"), QStringLiteral("x.wav"),
                    {{QStringLiteral("auto"), QStringLiteral("C")}});
    store->save(second);
    ASSERT_EQ(store->load().size(), 1u);
    EXPECT_EQ(store->session(id), second);
    // An empty map is a case of its own: there is no briefing to write, but the stored one still
    // has to go.
    second.briefings.clear();
    store->save(second);
    EXPECT_TRUE(store->session(id)->briefings.empty());
}

TYPED_TEST(StoreConformance, SavingWhatChangedEqualsSavingWhole) {
    // The null identifier serves only to learn how many cases there are; the loop builds them
    // again with identifiers of its own.
    const size_t count = kr::test::sessionChangeCases(QUuid()).size();
    for (size_t i = 0; i < count; ++i) {
        // Two sessions reach the same final state by different ways: one is stored and then
        // changed in part, the other is saved whole in one go.
        const QUuid changed = newUuid(), whole = newUuid();
        const auto c = kr::test::sessionChangeCases(changed)[i];
        SCOPED_TRACE(c.name);
        {
            auto store = this->harness.open();
            store->save(c.stored);
            // NaN is unequal even to itself, so both sides are made finite before they are
            // compared. The session handed over is still the raw one.
            store->saveChanges(c.next, SessionChanges::between(c.stored.withFiniteNumbers(),
                                                               c.next.withFiniteNumbers()));
            EXPECT_FALSE(store->lastWriteError());
            store->save(kr::test::sessionChangeCases(whole)[i].next);
        }
        auto store = this->harness.open();
        const auto a = store->session(changed);
        const auto b = store->session(whole);
        ASSERT_TRUE(a && b);
        // Compared by sameFields and not by ==, because the two sessions have different
        // identifiers.
        EXPECT_TRUE(kr::test::sameFields(*a, *b));
        // Each pass adds two sessions and removes none: 2 after the first case, 6 after the third.
        EXPECT_EQ(store->load().size(), 2 * (i + 1));
    }
}

TYPED_TEST(StoreConformance, SoftDeleteAndRestoreRoundTrip) {
    auto store = this->harness.open();
    const QUuid a = newUuid(), b = newUuid(), keep = newUuid(), unknown = newUuid();
    const Session sa = makeSession(a, 1), sb = makeSession(b, 2), sk = makeSession(keep, 3);
    for (const auto& s : {sa, sb, sk})
        store->save(s);

    // An unknown identifier in the set must neither stop the others from being marked nor bring a
    // session into being.
    store->setDeletedAt(Date{500.5}, {a, b, unknown});
    auto reopened = this->harness.open();
    EXPECT_EQ(reopened->session(a)->deletedAt, Date{500.5});
    EXPECT_EQ(reopened->session(b)->deletedAt, Date{500.5});
    EXPECT_FALSE(reopened->session(keep)->deletedAt);
    EXPECT_FALSE(reopened->session(unknown));
    EXPECT_EQ(reopened->load().size(), 3u);
    // The list rows have to agree with the full sessions: a date for a and b, none for keep.
    for (const auto& row : reopened->summaries())
        EXPECT_EQ(row.deletedAt.has_value(), row.id != keep);

    reopened->setDeletedAt(std::nullopt, {a});
    // An empty set means no session, not all of them; b keeps 500.5 and keep stays unmarked below.
    reopened->setDeletedAt(Date{1}, {});
    auto again = this->harness.open();
    // Equality with the session as first saved shows that marking and restoring left its other
    // fields alone.
    EXPECT_EQ(again->session(a), sa);
    EXPECT_EQ(again->session(b)->deletedAt, Date{500.5});
    EXPECT_EQ(again->session(keep), sk);
}

TYPED_TEST(StoreConformance, BatchDeleteRemovesRowsInsightsAndRecordings) {
    auto store = this->harness.open();
    const QString rec = this->harness.recordings();
    const QUuid a = newUuid(), b = newUuid(), keep = newUuid();
    store->save(makeSession(a, 1, "a", "t", QStringLiteral("a.wav"),
                            {{QStringLiteral("auto"), QStringLiteral("A")},
                             {QStringLiteral("actions"), QStringLiteral("B")}}));
    store->save(makeSession(b, 2, "b", "t", QStringLiteral("b.wav")));
    store->save(makeSession(keep, 3, "k", "t", QStringLiteral("k.wav"),
                            {{QStringLiteral("auto"), QStringLiteral("K")}}));
    // A session holds only the name of its recording, so the files are made here. Without them the
    // checks that they are gone would pass for nothing.
    for (const char* name : {"a.wav", "b.wav", "k.wav"})
        ASSERT_TRUE(touch(rec + '/' + name));
    // Shows that the count can be above zero before a zero is taken as proof of deletion.
    ASSERT_GT(this->harness.remainingRows(a), 0);

    store->deleteSessions({a, b, newUuid()});
    EXPECT_EQ(this->harness.remainingRows(a), 0);
    EXPECT_EQ(this->harness.remainingRows(b), 0);
    EXPECT_FALSE(QFile::exists(rec + "/a.wav"));
    EXPECT_FALSE(QFile::exists(rec + "/b.wav"));
    EXPECT_TRUE(QFile::exists(rec + "/k.wav"));
    auto reopened = this->harness.open();
    ASSERT_EQ(reopened->load().size(), 1u);
    EXPECT_EQ(reopened->session(keep)->briefings.size(), 1u);

    // The single-identifier form does the same.
    reopened->deleteSession(keep);
    EXPECT_TRUE(reopened->load().empty());
    EXPECT_FALSE(QFile::exists(rec + "/k.wav"));
    // Deleting what is not there, or nothing, changes nothing.
    reopened->deleteSession(newUuid());
    reopened->deleteSessions({});
}

TYPED_TEST(StoreConformance, RecordingNamesThatAreNotBareFileNamesAreNeverDeleted) {
    auto store = this->harness.open();
    const QString rec = this->harness.recordings();
    const QString outside = QFileInfo(rec).absolutePath() + "/outside.wav";
    ASSERT_TRUE(touch(outside));
    ASSERT_TRUE(touch(rec + "/sub/inner.wav"));
    ASSERT_TRUE(touch(rec + "/keep.wav"));
    // In turn: up to the parent, down into a subdirectory, the parent itself, the directory
    // itself, no name, an absolute path, and a name with a NUL inside. Cut off at the NUL, the
    // last would read keep.wav and hit a real file.
    const std::vector<QString> names = {QStringLiteral("../outside.wav"),
                                        QStringLiteral("sub/inner.wav"),
                                        QStringLiteral(".."),
                                        QStringLiteral("."),
                                        QString(),
                                        outside,
                                        QStringLiteral("keep.wav") + QChar(u'\0') + "x"};
    QSet<QUuid> doomed;
    for (const auto& name : names) {
        const QUuid id = newUuid();
        store->save(makeSession(id, 1, "t", "", name));
        doomed.insert(id);
    }
    store->deleteSessions(doomed);
    // A refused recording name does not hold back the deletion of the session that carries it.
    EXPECT_TRUE(store->load().empty());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(rec + "/sub/inner.wav"));
    EXPECT_TRUE(QFile::exists(rec + "/keep.wav"));
    EXPECT_TRUE(QDir(rec).exists());
}

TYPED_TEST(StoreConformance, DamagedRecordIsSkippedAndTheOthersStillLoad) {
    const QUuid good = newUuid(), bad = newUuid();
    {
        auto store = this->harness.open();
        store->save(makeSession(good, 1, "good"));
        store->save(makeSession(bad, 2, "bad"));
    }
    // Done after the first store is closed, so the damage meets a store that is just being opened.
    this->harness.damage(bad);
    auto store = this->harness.open();
    EXPECT_EQ(dates(store->load()), (std::vector<double>{1}));
    EXPECT_EQ(ids(store->summaries()), (std::vector<QUuid>{good}));
    EXPECT_FALSE(store->session(bad));
    // Saving the session again replaces the damaged record.
    store->save(makeSession(bad, 2, "bad again"));
    // Two and not three: the new save takes the place of the damaged record under the same
    // identifier.
    EXPECT_EQ(store->load().size(), 2u);
}

TYPED_TEST(StoreConformance, NonFiniteNumbersNeverMakeASessionUnsavable) {
    auto store = this->harness.open();
    const QUuid id = newUuid();
    Session s = makeSession(id, 1, "t", "p1\n\np2\n\np3");
    s.duration = std::numeric_limits<double>::quiet_NaN();
    // The infinite start takes the value before it, giving 0.5, 0.5, 7. Dropping it would leave
    // two starts for the three paragraphs of the transcript.
    s.paragraphStarts = {0.5, std::numeric_limits<double>::infinity(), 7};
    store->save(s);
    auto reopened = this->harness.open();
    const auto back = reopened->session(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->duration, 0);
    EXPECT_EQ(back->paragraphStarts, (std::vector<double>{0.5, 0.5, 7}));
    EXPECT_EQ(back->transcript, s.transcript);
}

TYPED_TEST(StoreConformance, WritesThatReachTheStoreReportNoError) {
    auto store = this->harness.open();
    EXPECT_FALSE(store->lastWriteError());
    const QUuid id = newUuid();
    store->save(makeSession(id, 1));
    EXPECT_FALSE(store->lastWriteError());
    // Identifiers the store does not know are no error, neither here nor in the deletions below,
    // the last of which names a session already gone.
    store->setDeletedAt(Date{2}, {id, newUuid()});
    EXPECT_FALSE(store->lastWriteError());
    store->deleteSessions({id, newUuid()});
    EXPECT_FALSE(store->lastWriteError());
    store->deleteSession(id);
    EXPECT_FALSE(store->lastWriteError());
}
