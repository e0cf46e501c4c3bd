// Opening the object store's file: what is refused, and that a refused file
// keeps every byte.
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "StoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kr;
using kr::test::makeSession;

namespace {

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
        SessionModelContainer container(path, false);
        ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
        for (int i = 0; i < 40; ++i)
            store.save(makeSession(newUuid(), i, QStringLiteral("Session %1").arg(i),
                                   QString(2000, QChar(u'a' + i % 26))));
    }
    qint64 offset = 0;
    {
        auto db = sqlite::Database::openFile(path, sqlite::Database::Mode::readOnly);
        auto st = db.prepare("SELECT (rootpage - 1) * (SELECT page_size FROM pragma_page_size) "
                             "FROM sqlite_schema WHERE name = 'Meeting'");
        ASSERT_TRUE(st.step());
        offset = st.columnInt(0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset + 12));
    ASSERT_EQ(f.write(QByteArray(64, '\xff')), 64);
}

} // namespace

TEST(StoreOpening, RefusedFilesKeepEveryByte) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString path = tmp.path() + "/KestrelRoom.store";
        c.make(path);
        const QByteArray before = bytesOf(path);
        ASSERT_FALSE(before.isEmpty());
        try {
            SessionModelContainer container(path, false);
            ADD_FAILURE() << "opened";
        } catch (const ModelContainerError& e) {
            EXPECT_EQ(e.reason(), c.reason) << e.what();
        }
        // Header, change counter and pages alike.
        EXPECT_EQ(bytesOf(path), before);
    }
}

TEST(StoreOpening, OnlyAStoreInUseIsSwitchedToTheWriteAheadLog) {
    QTemporaryDir tmp;
    const QString fresh = tmp.path() + "/fresh.store";
    { SessionModelContainer container(fresh, false); }
    EXPECT_EQ(journalMode(fresh), QStringLiteral("wal"));

    // A store of the current version with the classic journal, as another
    // tool might leave it, is taken and switched.
    const QString classic = tmp.path() + "/classic.store";
    {
        auto db = sqlite::Database::openFile(classic);
        prepareStore(db, SessionModelContainer::schema(), KestrelRoomMigrationPlan::schemas(),
                     KestrelRoomMigrationPlan::stages());
    }
    EXPECT_EQ(journalMode(classic), QStringLiteral("delete"));
    {
        SessionModelContainer container(classic, false);
        ObjectSessionStore store(container, std::nullopt, QStringLiteral("local"));
        store.save(makeSession(newUuid(), 1));
        EXPECT_EQ(store.summaries().size(), 1u);
    }
    EXPECT_EQ(journalMode(classic), QStringLiteral("wal"));
}
