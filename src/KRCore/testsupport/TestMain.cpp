#include <gtest/gtest.h>

#ifdef KR_TEST_GUI
#include "KRCore/ProcessEnd.h"

#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

int runTests(int argc, char** argv) {
    // Tests never touch the user's real data or settings: every XDG folder
    // points into a throw-away directory for the life of the process.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
#ifdef KR_TEST_GUI
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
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
