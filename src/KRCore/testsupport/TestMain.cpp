#include "KRCore/ProcessEnd.h"

#include <gtest/gtest.h>

#ifdef KR_TEST_GUI
#include <QApplication>
using App = QApplication;
#elif defined(KR_TEST_GUI_ONLY)
#include <QGuiApplication>
using App = QGuiApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// A test registered to run against PipeWire (KR_TEST_SOUND_SERVER=pipewire)
// talks to the PipeWire server scripts/test-services started instead of its
// PulseAudio, and so does every program it starts; without that server it has
// none, and its live tests skip.
void chooseSoundServer() {
    if (qgetenv("KR_TEST_SOUND_SERVER") != "pipewire")
        return;
    const QByteArray runtime = qgetenv("KR_TEST_PIPEWIRE_RUNTIME");
    if (runtime.isEmpty()) {
        qunsetenv("KR_TEST_PULSE");
        return;
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("PULSE_RUNTIME_PATH", runtime + "/pulse");
    qunsetenv("PULSE_SERVER");
    qputenv("KR_TEST_PULSE", "1");
}

int runTests(int argc, char** argv) {
    chooseSoundServer();
    // Tests never touch the user's real data or settings: every XDG folder
    // points into a throw-away directory for the life of the process.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
#if defined(KR_TEST_GUI) || defined(KR_TEST_GUI_ONLY)
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // What the last tests' objects posted as they went (see ProcessEnd.h).
    kr::finishPostedWork();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const int status = runTests(argc, argv);
#ifdef KR_TEST_GUI
    // The interface's tests play recordings through Qt Multimedia: they end as
    // the application does, without the sound libraries' exit handlers.
    kr::endProcess(status);
#else
    return status;
#endif
}
