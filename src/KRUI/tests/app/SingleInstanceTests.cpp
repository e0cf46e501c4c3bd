// The single-instance lock with real processes: a second copy of the core
// says so and ends without touching the library or the recordings.
#include "HarnessProcess.h"
#include "KRTestSupport.h"

#include <KRAudioCapture/WAVFile.h>
#include <gtest/gtest.h>
#include <vector>

using namespace kr;
using namespace kr::test;

TEST(SingleInstance, ASecondCopySaysSoAndTouchesNoRecording) {
    QTemporaryDir home;
    const QDir folder(home.filePath("data/KestrelRoom/Recordings"));
    const auto recording = [&](const char* name) { return folder.filePath(name); };
    Harness first(home, {"hold"});
    ASSERT_TRUE(first.waitForLine([](const QString& l) { return l == "ready"; }, 20000))
        << first.errors().toStdString();
    ASSERT_TRUE(folder.mkpath("."));
    {
        WAVWriter orphan(recording("orphan.wav"));
        orphan.write(std::vector<float>(16000, 0.1f));
    }
    ASSERT_TRUE(writeAll(recording("empty.wav"), QByteArray()));

    Harness second(home, {"report"});
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(second.lines().join('\n').contains("already running"))
        << second.lines().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(recording("empty.wav")));

    first.terminate();
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.exitCode(), 0);

    // Once the first copy has ended, the lock is free again.
    Harness third(home, {"report"});
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(json(third.lines().value(0))["adopted"].toInt(), 1);
}
