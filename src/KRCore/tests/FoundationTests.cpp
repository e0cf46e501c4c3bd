/*
 * Tests identifiers, dates, verticals and the folder and file helpers. The folder tests work on
 * the real file system inside temporary directories and check permission bits and the system's own
 * error texts. Two of them change state of the whole process, the umask and XDG_DATA_HOME, and set
 * it back so that other tests are not affected.
 */
#include "KRCore/AppFolders.h"
#include "KRCore/Identifiers.h"
#include "KRCore/Vertical.h"
#include "KRTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Identifiers, UuidTextIsUpperCaseAndReadInEitherCase) {
    const QString lower = "0a1b2c3d-4e5f-6789-abcd-ef0123456789";
    const auto id = kr::uuidFromText(lower);
    ASSERT_TRUE(id);
    EXPECT_EQ(kr::uuidText(*id), lower.toUpper());
    EXPECT_EQ(kr::uuidFromText(lower.toUpper()), id);
    // Only the plain hyphenated form is accepted: braces, missing hyphens and a digit that is not
    // hexadecimal are each refused.
    for (const char* bad :
         {"", "{0a1b2c3d-4e5f-6789-abcd-ef0123456789}", "0a1b2c3d4e5f6789abcdef0123456789",
          "0a1b2c3d-4e5f-6789-abcd-ef012345678g", "not a uuid"})
        EXPECT_FALSE(kr::uuidFromText(bad)) << bad;
    // The all-zero UUID is valid text: the optional holds a null QUuid, which differs from the
    // empty optional of a refusal.
    EXPECT_EQ(kr::uuidFromText("00000000-0000-0000-0000-000000000000"), QUuid());
    EXPECT_NE(kr::newUuid(), kr::newUuid());
}

TEST(Identifiers, DatesCountSecondsFromTheReferenceDate) {
    EXPECT_EQ(kr::Date{0}.toQDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    // Negative counts work too: 86400 seconds is one day, so this is the day before the reference
    // date.
    EXPECT_EQ(kr::Date{-86400}.toQDateTime().date(), QDate(2000, 12, 31));
    const auto d = kr::Date::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));
    // The reference date is 978307200 in Unix time, so d holds 819115200 seconds and the sum is
    // 1797422400.
    EXPECT_DOUBLE_EQ(d.unixSeconds(), 1797422400.0);
    EXPECT_LT(kr::Date{1}, kr::Date{2});
}

TEST(AppFolders, SubfoldersLieUnderTheDataHomeAndAreNotCreated) {
    const auto home = kr::AppFolders::dataHome();
    ASSERT_TRUE(home);
    EXPECT_TRUE(QDir(*home).exists());
    const QString sessions = kr::AppFolders::appSubfolder("KestrelRoom/Sessions");
    EXPECT_EQ(sessions, *home + "/KestrelRoom/Sessions");
    // Asking for the path must not leave an empty folder behind.
    EXPECT_FALSE(QDir(sessions).exists());
}

TEST(AppFolders, AtomicWriteReplacesWholeFilesAndLeavesOldOnFailure) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.json";
    ASSERT_TRUE(kr::AppFolders::writeFileAtomically(path, "first"));
    ASSERT_TRUE(kr::AppFolders::writeFileAtomically(path, "second"));
    EXPECT_EQ(kr::test::readAll(path), QByteArray("second"));
    // The write does not create a missing parent folder; it reports failure.
    EXPECT_FALSE(kr::AppFolders::writeFileAtomically(dir.path() + "/missing/a.json", "x"));
    // Hidden files are listed too, so a temporary file left by any of the writes would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.json"});
}

TEST(Vertical, RawValuesNamesAndDisclaimers) {
    using kr::Vertical;
    EXPECT_EQ(Vertical::fromRawValue("legal"), Vertical(Vertical::legal));
    // Matching is exact: neither case nor surrounding spaces are forgiven.
    for (const char* bad : {"Legal", " legal", ""})
        EXPECT_FALSE(Vertical::fromRawValue(bad)) << bad;
    const auto all = Vertical::allCases();
    QStringList raws;
    for (auto c : all)
        raws << Vertical(c).rawValue();
    // Also fixes the order of allCases(), not just its contents.
    EXPECT_EQ(raws, (QStringList{"corporate", "medical", "legal", "custom"}));
    EXPECT_EQ(Vertical(Vertical::corporate).displayName(), QStringLiteral("Executive / PM"));
    EXPECT_FALSE(Vertical(Vertical::corporate).disclaimer());
    EXPECT_FALSE(Vertical(Vertical::custom).disclaimer());
    ASSERT_TRUE(Vertical(Vertical::medical).disclaimer());
    EXPECT_TRUE(Vertical(Vertical::medical).disclaimer()->contains(QChar(0x2014)));
    EXPECT_NE(Vertical(Vertical::medical).disclaimer(), Vertical(Vertical::legal).disclaimer());
}

namespace {
// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. A
// failed stat gives -1, which equals no mode.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

TEST(AppFolders, PrivateFoldersAreTheOwnersAloneOrSayWhyNot) {
    QTemporaryDir dir;
    // The umask belongs to the whole process, so the old one is kept and put back at the end.
    // Under 022 a folder made carelessly would come out as 0755 and fail the checks.
    const mode_t before = ::umask(022);
    // Every folder made is 0700, whatever the umask would allow.
    const QString nested = dir.path() + "/KestrelRoom/Recordings";
    EXPECT_EQ(kr::AppFolders::makePrivateFolder(nested), std::nullopt);
    // The parent made along the way must be as closed as the folder asked for.
    EXPECT_EQ(modeOf(dir.path() + "/KestrelRoom"), 0700);
    EXPECT_EQ(modeOf(nested), 0700);
    // One an earlier version made open to others is closed; a closer one stays.
    const QString open = dir.path() + "/open";
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    EXPECT_EQ(kr::AppFolders::makePrivateFolder(open), std::nullopt);
    EXPECT_EQ(modeOf(open), 0700);
    ::umask(077);
    EXPECT_EQ(kr::AppFolders::makePrivateFolder(dir.path() + "/strict"), std::nullopt);
    EXPECT_EQ(modeOf(dir.path() + "/strict"), 0700);
    ::umask(022);
    // Files are only ever made closer.
    const QString file = dir.path() + "/file";
    ASSERT_TRUE(kr::AppFolders::writeFileAtomically(file, "x"));
    EXPECT_EQ(modeOf(file), 0600) << "atomic writes make 0600 files";
    // chmod ignores the umask, so the file really is 0644 before keepPrivate() narrows it.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    kr::AppFolders::keepPrivate(file);
    EXPECT_EQ(modeOf(file), 0600);
    // Already stricter than 0600, so it must stay 0400 and not gain the write bit.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0400), 0);
    kr::AppFolders::keepPrivate(file);
    EXPECT_EQ(modeOf(file), 0400);
    // Why a folder cannot be had, in the system's words.
    EXPECT_EQ(kr::AppFolders::makePrivateFolder(file),
              QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    // The same reason is expected whether the file stands at the path itself or in place of a
    // parent.
    EXPECT_EQ(kr::AppFolders::makePrivateFolder(file + "/Recordings"),
              QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    // Root passes permission checks, so the EACCES cases can only be seen by an ordinary user.
    if (::geteuid() != 0) {
        const QString locked = dir.path() + "/locked";
        // Mode 0500 lets the owner read and enter but not write, so the folder exists yet cannot
        // hold files.
        ASSERT_EQ(::mkdir(QFile::encodeName(locked).constData(), 0500), 0);
        EXPECT_EQ(kr::AppFolders::makePrivateFolder(locked),
                  QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_EQ(kr::AppFolders::makePrivateFolder(locked + "/Recordings"),
                  QString::fromLocal8Bit(std::strerror(EACCES)));
    }
    ::umask(before);
}

TEST(AppFolders, WithoutADataFolderSubfoldersStayInTheHomeFolderNeverInTemp) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    ASSERT_TRUE(kr::AppFolders::writeFileAtomically(dir.path() + "/file", "x"));
    // A path beneath a regular file can never become a folder, not even for root, so the data
    // folder is surely unavailable.
    qputenv("XDG_DATA_HOME", (dir.path() + "/file/data").toUtf8());
    const QString recordings = kr::AppFolders::appSubfolder("KestrelRoom/Recordings");
    // Put back before the checks, so the variable is restored even when they fail.
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_FALSE(recordings.startsWith(QDir::tempPath())) << recordings.toStdString();
    EXPECT_EQ(recordings,
              QDir::cleanPath(QDir::homePath() + "/.local/share/KestrelRoom/Recordings"));
}
