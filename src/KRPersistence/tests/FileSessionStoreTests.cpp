#include "KRPersistence/Coding.h"
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/RecordingFiles.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    EXPECT_EQ(store.load().front().id, id);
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
    EXPECT_EQ(loaded[0].id, id);
    EXPECT_EQ(loaded[1].id, id);
    EXPECT_EQ(store.session(id), loaded[0]);
    store.deleteSession(id);
    EXPECT_EQ(store.load().size(), 1u);
    EXPECT_TRUE(QFile::exists(folder() + "/copy.json"));
}

TEST_F(FileStoreTest, OnlyRegularFilesWithinTheSizeCapAreRead) {
    const QUuid id = newUuid(), linked = newUuid();
    store.save(makeSession(id, 1, "plain"));
    // A session file elsewhere, reached through a link: links are followed.
    const QString elsewhere = tmp.path() + "/elsewhere.json";
    ASSERT_TRUE(touch(elsewhere, makeSession(linked, 2, "linked").toJsonBytes()));
    const auto symlink = [&](const QString& target, const QString& name) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(folder() + '/' + name).constData()) == 0;
    };
    ASSERT_TRUE(symlink(elsewhere, "linked.json"));
    // A pipe nobody writes to would block the reading for ever, a device
    // would feed it without end, and a huge (sparse) file would exhaust memory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder() + "/pipe.json").constData(), 0600), 0);
    ASSERT_TRUE(symlink(QStringLiteral("/dev/zero"), "zero.json"));
    ASSERT_TRUE(symlink(tmp.path() + "/nowhere", "dangling.json"));
    {
        QFile big(folder() + "/big.json");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(FileSessionStore::maxFileBytes + 1));
    }

    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id, linked);
    EXPECT_EQ(loaded[1].id, id);
    std::vector<SkippedSessionFile> skipped = store.skippedFiles();
    std::sort(skipped.begin(), skipped.end(),
              [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
    EXPECT_EQ(skipped, (std::vector<SkippedSessionFile>{
                           {"big.json", SessionFileProblem::tooLarge},
                           {"dangling.json", SessionFileProblem::unreadable},
                           {"pipe.json", SessionFileProblem::notARegularFile},
                           {"zero.json", SessionFileProblem::notARegularFile},
                       }));
    // Nothing that was skipped is changed.
    QFileInfo pipe(folder() + "/pipe.json");
    EXPECT_EQ(QFileInfo(folder() + "/big.json").size(), FileSessionStore::maxFileBytes + 1);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe.filePath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A session file of another program's nested 100,000 deep (200 KB) would
// crash a recursive reader at every start. Nesting up to the limit reads (in a
// member nobody reads); beyond it the file is skipped, named, and left as it is.
TEST_F(FileStoreTest, AFileNestedBeyondTheLimitIsSkippedByNameAndKept) {
    const QUuid id = newUuid();
    store.save(makeSession(id, 1, "kept"));
    const QByteArray head = makeSession(newUuid(), 2, "nested").toJsonBytes().chopped(1);
    const auto nested = [&](const char* member, int levels) {
        return head + ", \"" + member + "\": " + QByteArray(levels, '[') + QByteArray(levels, ']') +
               "}";
    };
    // The record itself is one level.
    ASSERT_TRUE(touch(folder() + "/at-the-limit.json", nested("extra", 63)));
    ASSERT_TRUE(touch(folder() + "/past-the-limit.json", nested("extra", 64)));
    const QByteArray deep = nested("briefings", 100000);
    ASSERT_TRUE(touch(folder() + "/deep.json", deep));

    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].title, QStringLiteral("nested"));
    EXPECT_EQ(loaded[1].id, id);
    std::vector<SkippedSessionFile> skipped = store.skippedFiles();
    std::sort(skipped.begin(), skipped.end(),
              [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
    EXPECT_EQ(skipped, (std::vector<SkippedSessionFile>{
                           {"deep.json", SessionFileProblem::nestedTooDeep},
                           {"past-the-limit.json", SessionFileProblem::nestedTooDeep},
                       }));
    EXPECT_EQ(readAll(folder() + "/deep.json"), deep);
    EXPECT_THROW(Session::fromJsonBytes(deep), DecodingError);
}

TEST_F(FileStoreTest, ASessionIsRewrittenAndDeletedInTheFileItCameFrom) {
    const QUuid renamed = newUuid(), flipped = newUuid(), copied = newUuid();
    store.save(makeSession(renamed, 1, "renamed", "", QStringLiteral("renamed.wav")));
    store.save(makeSession(flipped, 2, "flipped"));
    store.save(makeSession(copied, 3, "copied"));
    ASSERT_TRUE(touch(recordings() + "/renamed.wav"));
    // A file renamed by hand, a file whose name lost a bit of its id, and a
    // copy beside the original.
    ASSERT_TRUE(QFile::rename(fileOf(renamed), folder() + "/My meeting.json"));
    QString otherName = uuidText(flipped);
    otherName[0] = otherName[0] == u'A' ? u'B' : u'A';
    ASSERT_TRUE(QFile::rename(fileOf(flipped), folder() + '/' + otherName + ".json"));
    ASSERT_TRUE(QFile::copy(fileOf(copied), folder() + "/copy of it.json"));
    const QStringList before = entries();
    ASSERT_EQ(store.summaries().size(), 4u);

    store.setDeletedAt(Date{50}, {renamed, flipped, copied});
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_EQ(entries(), before); // no second file for any of them
    for (const auto& row : store.summaries())
        EXPECT_EQ(row.deletedAt, Date{50});
    Session back = *store.session(renamed);
    back.title = QStringLiteral("renamed again");
    store.save(back);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(FileSessionStore(folder(), recordings()).session(renamed)->title, back.title);

    // The canonical file of a copied session is the one named after it.
    store.deleteSessions({renamed, flipped, copied});
    EXPECT_FALSE(store.lastWriteError());
    EXPECT_EQ(entries(), QStringList{"copy of it.json"});
    EXPECT_FALSE(QFile::exists(recordings() + "/renamed.wav"));
    store.deleteSession(copied);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(store.load().empty());
}

TEST_F(FileStoreTest, AFileReplacedBehindTheStoresBackIsNotDeletedAsTheOldSession) {
    const QUuid a = newUuid(), b = newUuid();
    store.save(makeSession(a, 1, "a"));
    ASSERT_EQ(store.load().size(), 1u);
    // Another program puts a different session in the file afterwards.
    ASSERT_TRUE(touch(fileOf(a), makeSession(b, 2, "b").toJsonBytes()));
    store.deleteSession(a);
    EXPECT_EQ(store.session(b)->title, QStringLiteral("b"));
}

TEST_F(FileStoreTest, FailedWritesAreReportedAndASuccessClearsTheReport) {
    const QUuid id = newUuid();
    // A file where the sessions folder should be: nothing can be written.
    ASSERT_TRUE(touch(tmp.path() + "/blocked"));
    FileSessionStore blocked(tmp.path() + "/blocked", recordings());
    blocked.save(makeSession(id, 1));
    EXPECT_EQ(blocked.lastWriteError(), StoreWriteError::notWritten);
    Session infinite = makeSession(id, 1);
    infinite.duration = std::numeric_limits<double>::infinity();
    store.save(infinite); // made finite before writing, so it is saved
    EXPECT_FALSE(store.lastWriteError());
    blocked.deleteSession(newUuid()); // nothing to delete is no failure
    EXPECT_FALSE(blocked.lastWriteError());
    blocked.save(makeSession(id, 1));
    blocked.setDeletedAt(Date{1}, {id});
    EXPECT_FALSE(blocked.lastWriteError()); // no record matched, nothing to write
}

TEST(FileStoreDefaults, FoldersLieUnderTheDataFolder) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(FileSessionStore::defaultDirectory(), data + "/KestrelRoom/Sessions");
    EXPECT_EQ(recordings::defaultFolder(), data + "/KestrelRoom/Recordings");
    FileSessionStore store;
    EXPECT_EQ(store.directory(), data + "/KestrelRoom/Sessions");
    EXPECT_EQ(store.recordingsDirectory(), data + "/KestrelRoom/Recordings");
    EXPECT_FALSE(QDir(data + "/KestrelRoom/Sessions").exists());
}
