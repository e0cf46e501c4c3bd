// Where a stored recording name may point: only to a bare file name inside
// the recordings folder.
#include "KRPersistence/RecordingFiles.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;

// Each row pairs a folder and a stored name with the one path that may come back, or nullopt when
// the name must be refused. Refused names yield nullopt, not a cleaned-up path: "sub/rec.wav" is
// not cut down to "rec.wav".
TEST(RecordingFiles, ARecordingIsABareFileNameInsideTheRecordingsFolder) {
    const struct {
        const char* name;
        QString folder;
        std::optional<QString> stored;
        std::optional<QString> path;
    } cases[] = {
        {"none", QStringLiteral("/rec"), std::nullopt, std::nullopt},
        {"bare name", QStringLiteral("/rec"), QStringLiteral("rec.wav"),
         QStringLiteral("/rec/rec.wav")},
        {"empty", QStringLiteral("/rec"), QStringLiteral(""), std::nullopt},
        {"step up", QStringLiteral("/rec"), QStringLiteral("../../.ssh/id_ed25519"), std::nullopt},
        {"absolute", QStringLiteral("/rec"), QStringLiteral("/etc/passwd"), std::nullopt},
        {"folder part", QStringLiteral("/rec"), QStringLiteral("sub/rec.wav"), std::nullopt},
        {"dot", QStringLiteral("/rec"), QStringLiteral("."), std::nullopt},
        {"dot dot", QStringLiteral("/rec"), QStringLiteral(".."), std::nullopt},
        {"NUL", QStringLiteral("/rec"), QStringLiteral("a.wav") + QChar(0) + QStringLiteral("x"),
         std::nullopt},
        // Without a folder a bare name would be taken from the working folder.
        {"no folder", QString(), QStringLiteral("rec.wav"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordings::pathInFolder(c.folder, c.stored), c.path) << c.name;
        // A plain string must give the same answer as the optional; the row without a stored name
        // has no string to pass.
        if (c.stored) {
            EXPECT_EQ(recordings::pathInFolder(c.folder, *c.stored), c.path) << c.name;
        }
    }
}

TEST(RecordingFiles, RemovingANameOutsideTheFolderTouchesNothing) {
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Recordings";
    ASSERT_TRUE(test::touch(folder + "/take.wav"));
    ASSERT_TRUE(test::touch(tmp.path() + "/outside.wav"));
    // Run from inside the folder, where a name taken without it would resolve.
    const QString before = QDir::currentPath();
    // If this switch failed, the relative names below would miss the real files and the test would
    // prove nothing, hence ASSERT.
    ASSERT_TRUE(QDir::setCurrent(folder));
    recordings::removeRecording(folder, QStringLiteral("../outside.wav"));
    recordings::removeRecording(QString(), QStringLiteral("take.wav"));
    recordings::removeRecording(std::nullopt, QStringLiteral("take.wav"));
    // The working folder belongs to the whole process, so it goes back before the checks and
    // before the temporary folder is deleted.
    QDir::setCurrent(before);
    EXPECT_TRUE(QFile::exists(tmp.path() + "/outside.wav"));
    EXPECT_TRUE(QFile::exists(folder + "/take.wav"));
    // A valid name does delete the file, so the survivals above come from refusal and not from a
    // removal that does nothing.
    recordings::removeRecording(folder, QStringLiteral("take.wav"));
    EXPECT_FALSE(QFile::exists(folder + "/take.wav"));
}
