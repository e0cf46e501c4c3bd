#include "KRAudioCapture/CapturePermissions.h"
#include "PulseTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::test;

namespace {

// Sets an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        // A variable that was unset must be unset again: putting back the empty array qgetenv gave
        // for it would leave it defined but empty.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(CapturePermissions, GrantedWhenTheServerAnswersWithTheNeededDevices) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    EXPECT_TRUE(MicrophonePermission::isGranted());
    EXPECT_FALSE(MicrophonePermission::isUndetermined());
    EXPECT_TRUE(ScreenRecordingPermission::isGranted());
    EXPECT_TRUE(ScreenRecordingPermission::request());
}

TEST(CapturePermissions, DeniedWithoutASoundServer) {
    QTemporaryDir dir;
    // The directory is new and empty, so no socket exists at this path and connecting fails.
    ScopedEnv server("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toUtf8());
    EXPECT_EQ(MicrophonePermission::status(), CapturePermissionStatus::denied);
    EXPECT_FALSE(MicrophonePermission::isGranted());
    // Denied is not pending: the caller opens the settings instead of prompting.
    EXPECT_FALSE(MicrophonePermission::isUndetermined());
    MicrophonePermission::request(); // returns at once, changes nothing
    EXPECT_FALSE(MicrophonePermission::isGranted());
    EXPECT_FALSE(ScreenRecordingPermission::isGranted());
    EXPECT_FALSE(ScreenRecordingPermission::request());
}

TEST(CapturePermissions, OpenSettingsLaunchesTheInstalledSoundSettings) {
    QTemporaryDir bin;
    const QString marker = bin.filePath("launched");
    {
        QFile tool(bin.filePath("gnome-control-center"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // The script writes its arguments to the marker file, so the test sees both that it ran
        // and what it was given.
        tool.write(("#!/bin/sh\necho \"$@\" > '" + marker + "'\n").toUtf8());
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    {
        // The script may run under this PATH too: /bin/sh is named absolutely and echo is a shell
        // builtin.
        ScopedEnv path("PATH", bin.path().toUtf8());
        EXPECT_EQ(soundSettingsCommand(),
                  QStringList({bin.filePath("gnome-control-center"), "sound"}));
        EXPECT_TRUE(MicrophonePermission::openSettings());
    }
    // The script runs as a process of its own, so the marker is polled for, at most 500 x 10 ms =
    // 5 s.
    for (int i = 0; i < 500 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    QFile launched(marker);
    ASSERT_TRUE(launched.open(QIODevice::ReadOnly));
    EXPECT_EQ(launched.readAll().trimmed(), "sound");

    // The temporary QTemporaryDir is destroyed at the end of this statement and takes its
    // directory along, so PATH names a place that no longer exists.
    ScopedEnv empty("PATH", QTemporaryDir().path().toUtf8());
    EXPECT_TRUE(soundSettingsCommand().isEmpty());
    EXPECT_FALSE(ScreenRecordingPermission::openSettings());
}

TEST(CapturePermissions, TheMicrophonesSettingsOpenOnTheInputDevicesWhereTheProgramCanBeTold) {
    QTemporaryDir bin;
    // With both programs present the test shows the preference: pavucontrol wins until it is
    // removed below.
    for (const char* name : {"pavucontrol", "gnome-control-center"}) {
        QFile tool(bin.filePath(name));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ScopedEnv path("PATH", bin.path().toUtf8());
    EXPECT_EQ(soundSettingsCommand(SoundSettingsPage::input),
              QStringList({bin.filePath("pavucontrol"), "--tab=4"}));
    EXPECT_EQ(soundSettingsCommand(), QStringList({bin.filePath("pavucontrol")}));
    QFile::remove(bin.filePath("pavucontrol"));
    // The fallback gets the same arguments for the input page as for the general one.
    EXPECT_EQ(soundSettingsCommand(SoundSettingsPage::input),
              QStringList({bin.filePath("gnome-control-center"), "sound"}));
}
