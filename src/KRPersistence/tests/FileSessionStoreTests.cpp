#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace kr;
using kr::test::dates;
using kr::test::makeSession;
using kr::test::touch;

namespace {

class FileStoreTest : public ::testing::Test {
protected:
    QString folder() const { return tmp.path() + "/a/b/Sessions"; }
    QString recordings() const { return tmp.path() + "/Recordings"; }
    QString fileOf(const QUuid& id) const { return folder() + '/' + uuidText(id) + ".json"; }
    QStringList entries() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    QTemporaryDir tmp;
    FileSessionStore store{folder(), recordings()};
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(FileStoreTest, MissingFolderReadsEmptyAndOnlySaveCreatesIt) {
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(store.summaries().empty());
    EXPECT_FALSE(store.session(newUuid()));
    store.deleteSession(newUuid());
    store.deleteSessions({newUuid()});
    store.setDeletedAt(Date{1}, {newUuid()});
    EXPECT_FALSE(QDir(tmp.path() + "/a").exists());

    const QUuid id = newUuid();
    store.save(makeSession(id, 1));
    EXPECT_EQ(entries(), QStringList{uuidText(id) + ".json"});
}

TEST_F(FileStoreTest, OnlyLowerCaseJsonFilesThatDecodeAreRead) {
    const QUuid id = newUuid();
    store.save(makeSession(id, 1));
    const QByteArray bytes = readAll(fileOf(id));
    ASSERT_TRUE(touch(folder() + "/copy.txt", bytes));
    ASSERT_TRUE(touch(folder() + "/COPY.JSON", bytes));
    ASSERT_TRUE(touch(folder() + "/Copy.Json", bytes));
    ASSERT_TRUE(touch(folder() + "/other.json", "{\"hello\": 1}"));
    ASSERT_TRUE(touch(folder() + "/empty.json", ""));
    ASSERT_TRUE(QDir().mkpath(folder() + "/folder.json"));
    ASSERT_TRUE(touch(folder() + "/folder.json/" + uuidText(newUuid()) + ".json", bytes));
    ASSERT_EQ(store.load().size(), 1u);
    EXPECT_EQ(store.load().front().id(), id);
}

TEST_F(FileStoreTest, ReplacesFilesAtomicallyAndLeavesNothingBehind) {
    const QUuid id = newUuid();
    store.save(makeSession(id, 1, "first"));
    const QByteArray first = readAll(fileOf(id));
    // A second name for the first version's file: written in place, it would
    // change under this name too.
    const QString link = tmp.path() + "/first-version";
    ASSERT_EQ(
        ::link(QFile::encodeName(fileOf(id)).constData(), QFile::encodeName(link).constData()), 0);
    store.save(makeSession(id, 1, "second"));
    EXPECT_EQ(readAll(link), first);
    EXPECT_EQ(store.session(id)->title, QStringLiteral("second"));
    EXPECT_EQ(entries(), QStringList{uuidText(id) + ".json"});
}

TEST_F(FileStoreTest, InterruptedWriteNeverHidesThePreviousGoodVersion) {
    const QUuid id = newUuid(), other = newUuid();
    const Session good = makeSession(id, 1, "good");
    store.save(good);
    store.save(makeSession(other, 2, "other"));
    // What a crash in the middle of the next save leaves: a hidden, half-written
    // temporary file beside the intact previous version.
    const QByteArray next = makeSession(id, 1, "newer").toJsonBytes();
    ASSERT_TRUE(touch(folder() + "/." + uuidText(id) + ".json.Ab12Cd.tmp", next.left(20)));
    // And a session file cut short by some other writer.
    QFile f(fileOf(other));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(f.size() - 3));
    f.close();

    EXPECT_EQ(store.load().size(), 1u);
    EXPECT_EQ(store.session(id), good);
    EXPECT_FALSE(store.session(other));
    // Loading repairs nothing and deletes nothing.
    EXPECT_EQ(entries().size(), 3);
}

TEST_F(FileStoreTest, EqualDatesKeepListingOrderAndCopiesLoadAsSecondRecords) {
    const QUuid id = newUuid();
    store.save(makeSession(id, 7, "original"));
    ASSERT_TRUE(QFile::copy(fileOf(id), folder() + "/copy.json"));
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id(), id);
    EXPECT_EQ(loaded[1].id(), id);
    EXPECT_EQ(store.session(id), loaded[0]);
    store.deleteSession(id);
    EXPECT_EQ(store.load().size(), 1u);
    EXPECT_TRUE(QFile::exists(folder() + "/copy.json"));
}

TEST(FileStoreDefaults, FoldersLieUnderTheDataFolder) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(FileSessionStore::defaultDirectory(), data + "/KestrelRoom/Sessions");
    EXPECT_EQ(ObjectSessionStore::defaultRecordingsDirectory(), data + "/KestrelRoom/Recordings");
    FileSessionStore store;
    EXPECT_EQ(store.directory(), data + "/KestrelRoom/Sessions");
    EXPECT_EQ(store.recordingsDirectory(), data + "/KestrelRoom/Recordings");
    EXPECT_FALSE(QDir(data + "/KestrelRoom/Sessions").exists());
}
