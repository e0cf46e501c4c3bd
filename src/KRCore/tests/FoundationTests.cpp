#include "KRCore/AppFolders.h"
#include "KRCore/Identifiers.h"
#include "KRCore/Vertical.h"
#include "KRTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Identifiers, UuidTextIsUpperCaseAndReadInEitherCase) {
    const QString lower = "0a1b2c3d-4e5f-6789-abcd-ef0123456789";
    const auto id = kr::uuidFromText(lower);
    ASSERT_TRUE(id);
    EXPECT_EQ(kr::uuidText(*id), lower.toUpper());
    EXPECT_EQ(kr::uuidFromText(lower.toUpper()), id);
    for (const char* bad :
         {"", "{0a1b2c3d-4e5f-6789-abcd-ef0123456789}", "0a1b2c3d4e5f6789abcdef0123456789",
          "0a1b2c3d-4e5f-6789-abcd-ef012345678g", "not a uuid"})
        EXPECT_FALSE(kr::uuidFromText(bad)) << bad;
    EXPECT_EQ(kr::uuidFromText("00000000-0000-0000-0000-000000000000"), QUuid());
    EXPECT_NE(kr::newUuid(), kr::newUuid());
}

TEST(Identifiers, DatesCountSecondsFromTheReferenceDate) {
    EXPECT_EQ(kr::Date{0}.toQDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(kr::Date{-86400}.toQDateTime().date(), QDate(2000, 12, 31));
    const auto d = kr::Date::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));
    EXPECT_DOUBLE_EQ(d.unixSeconds(), 1797422400.0);
    EXPECT_LT(kr::Date{1}, kr::Date{2});
}

TEST(AppFolders, SubfoldersLieUnderTheDataHomeAndAreNotCreated) {
    const auto support = kr::AppFolders::applicationSupport();
    ASSERT_TRUE(support);
    EXPECT_TRUE(QDir(*support).exists());
    const QString sessions = kr::AppFolders::appSubfolder("KestrelRoom/Sessions");
    EXPECT_EQ(sessions, *support + "/KestrelRoom/Sessions");
    EXPECT_FALSE(QDir(sessions).exists());
}

TEST(AppFolders, AtomicWriteReplacesWholeFilesAndLeavesOldOnFailure) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.json";
    ASSERT_TRUE(kr::AppFolders::writeFileAtomically(path, "first"));
    ASSERT_TRUE(kr::AppFolders::writeFileAtomically(path, "second"));
    EXPECT_EQ(kr::test::readAll(path), QByteArray("second"));
    EXPECT_FALSE(kr::AppFolders::writeFileAtomically(dir.path() + "/missing/a.json", "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.json"});
}

TEST(Vertical, RawValuesNamesAndDisclaimers) {
    using kr::Vertical;
    EXPECT_EQ(Vertical::fromRawValue("legal"), Vertical(Vertical::legal));
    for (const char* bad : {"Legal", " legal", ""})
        EXPECT_FALSE(Vertical::fromRawValue(bad)) << bad;
    const auto all = Vertical::allCases();
    QStringList raws;
    for (auto c : all)
        raws << Vertical(c).rawValue();
    EXPECT_EQ(raws, (QStringList{"corporate", "medical", "legal", "custom"}));
    EXPECT_EQ(Vertical(Vertical::corporate).displayName(), QStringLiteral("Executive / PM"));
    EXPECT_FALSE(Vertical(Vertical::corporate).disclaimer());
    EXPECT_FALSE(Vertical(Vertical::custom).disclaimer());
    ASSERT_TRUE(Vertical(Vertical::medical).disclaimer());
    EXPECT_TRUE(Vertical(Vertical::medical).disclaimer()->contains(QChar(0x2014)));
    EXPECT_NE(Vertical(Vertical::medical).disclaimer(), Vertical(Vertical::legal).disclaimer());
}
