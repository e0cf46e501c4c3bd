// The application's own texts in every interface language, the
// single-instance lock within one process (the tests with real processes are
// in CrashRecoveryTests.cpp), and the socket by which a second start reaches
// the running copy.
#include "../StringTableEntries.h"
#include "KRTestSupport.h"
#include "app/InstanceLock.h"
#include "app/RunningInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kr;
using namespace kr::ui;

TEST(AppTexts, EveryTextHasAnEntryInEveryInterfaceLanguage) {
    const QStringList keys = {
        QStringLiteral("Kestrel Room is already running. Only one copy can record at a time."),
    };
    for (const char* language : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        for (const QString& key : keys)
            EXPECT_TRUE(test::hasStringTableEntry(QString::fromLatin1(language), key))
                << language << ": " << key.toStdString();
    }
}

TEST(InstanceLock, OneHolderAtATimeAndALockLeftByAnEndedProcessIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrel-room.lock");
    auto first = InstanceLock::acquire(path);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::acquire(path)) << "held by a running process";
    first.reset();
    EXPECT_TRUE(InstanceLock::acquire(path)) << "released when its holder goes";

    // A lock file whose process no longer exists, as a kill leaves it.
    pid_t gone = 0;
    if (const pid_t child = ::fork(); child == 0) {
        ::_exit(0);
    } else {
        ::waitpid(child, nullptr, 0);
        gone = child;
    }
    ASSERT_TRUE(test::writeAll(path, QByteArray::number(gone) + "\nkestrel-room\n" +
                                         QSysInfo::machineHostName().toUtf8() + "\n"));
    EXPECT_TRUE(InstanceLock::acquire(path));
}

TEST(InstanceLock, TheDefaultLockLivesInTheRuntimeFolder) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        GTEST_SKIP() << "no runtime folder in this session";
    EXPECT_EQ(InstanceLock::defaultPath(), QDir(runtime).filePath("kestrel-room.lock"));
}

namespace {

// Asks on another thread (the request blocks) while this one runs the
// events that answer it.
bool askWhileAnswering(const QString& path, int timeoutMs = 10000) {
    auto asked = std::async(std::launch::async, [path, timeoutMs] {
        return RunningInstance::askToShow(path, timeoutMs);
    });
    while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return asked.get();
}

// Runs a Python snippet as the user "nobody" (only root can); its standard
// output, or none when it could not run.
std::optional<QString> asNobody(const QString& script) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
             QStringLiteral("-c"), script});
    if (!p.waitForStarted(10000))
        return std::nullopt;
    while (p.state() != QProcess::NotRunning)
        if (!p.waitForFinished(10))
            QCoreApplication::processEvents();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(RunningInstance, ASecondStartIsAnsweredOnceTheWindowWasAskedFor) {
    QTemporaryDir dir;
    const QString path = RunningInstance::socketPath(dir.filePath("kestrel-room.lock"));
    EXPECT_EQ(path, dir.filePath("kestrel-room.socket"));
    EXPECT_FALSE(RunningInstance::askToShow(path, 2000)) << "nothing listens yet";

    // A socket left behind by a copy that was killed is taken over.
    ASSERT_TRUE(test::writeAll(path, QByteArray()));
    auto running = std::make_unique<RunningInstance>(path);
    ASSERT_TRUE(running->isListening());
    int asked = 0;
    QObject::connect(running.get(), &RunningInstance::showRequested, [&] { ++asked; });
    EXPECT_TRUE(askWhileAnswering(path));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(askWhileAnswering(path));
    EXPECT_EQ(asked, 2);

    running.reset();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(RunningInstance::askToShow(path, 5000)) << "the copy that ran is gone";
    EXPECT_LT(t.elapsed(), 4000) << "a socket nobody listens on is not waited for";
}

TEST(RunningInstance, TheSocketIsTheUsersAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrel-room.socket");
    RunningInstance running(path);
    ASSERT_TRUE(running.isListening());
    int asked = 0;
    QObject::connect(&running, &RunningInstance::showRequested, [&] { ++asked; });
    struct stat file {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 077, 0u) << "others may use the socket";

    // Another user's process, even where the folder lets it in: refused by the
    // socket's own permissions, and, were they opened up, not heeded.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const QString ask = QStringLiteral("import socket\n"
                                       "s = socket.socket(socket.AF_UNIX)\n"
                                       "s.settimeout(3)\n"
                                       "try:\n"
                                       "    s.connect('%1')\n"
                                       "    s.sendall(b'show\\n')\n"
                                       "    print('answer', s.recv(16))\n"
                                       "except PermissionError:\n"
                                       "    print('refused')\n"
                                       "except Exception as e:\n"
                                       "    print('ignored', type(e).__name__)\n")
                            .arg(path);
    const std::optional<QString> closed = asNobody(ask);
    if (!closed)
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    EXPECT_EQ(*closed, QStringLiteral("refused"));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0777), 0);
    const std::optional<QString> opened = asNobody(ask);
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(opened->startsWith(QStringLiteral("answer b'shown"))) << opened->toStdString();
    EXPECT_EQ(asked, 0) << "another user's request was heeded";

    // Nor does a second start heed another user's socket at that place.
    const QString theirs = dir.filePath("theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(theirs.toLocal8Bit().constData(), 65534, 65534), 0);
    const QString foreign = theirs + QStringLiteral("/kestrel-room.socket");
    QProcess listener;
    listener.start(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                    QStringLiteral("-c"),
                    QStringLiteral("import os, socket\n"
                                   "s = socket.socket(socket.AF_UNIX)\n"
                                   "s.bind('%1')\n"
                                   "os.chmod('%1', 0o777)\n"
                                   "s.listen(1)\n"
                                   "c, _ = s.accept()\n"
                                   "c.recv(16)\n"
                                   "c.sendall(b'shown\\n')\n")
                        .arg(foreign)});
    ASSERT_TRUE(listener.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(foreign) && t.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(foreign)) << "the other user's listener did not start";
    EXPECT_FALSE(RunningInstance::askToShow(foreign, 3000)) << "another user's socket answered";
    listener.kill();
    listener.waitForFinished(5000);
}
