// The real application as a new user meets it: the kestrel-room executable on
// a virtual display with private folders, the private sound server and the
// consent already given. Keys and clicks come from xdotool, speech is played
// into the sound server's null output, which the application records.
//
// The screenshots are kept in the build tree, in artifacts/app/.
#include "KRUI/Messages.h"
#include "kit/Palette.h"
#include "library/LibraryViewModel.h"

#include <KRAudioCapture/WAVFile.h>
#include <KRCore/UserDefaults.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

QString artifactsDir() {
    const QString dir = QStringLiteral(KR_BINARY_DIR "/artifacts/app");
    QDir().mkpath(dir);
    return dir;
}

// Runs a helper to its end and returns its standard output.
QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            int timeoutMs = 15000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool haveTools() {
    for (const char* tool : {"Xvfb", "xdotool", "import", "paplay", "espeak-ng"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// The bounding box of the pixels of one colour in the window's toolbar band.
QRect colourBox(const QImage& image, const QColor& colour, int bandHeight) {
    QRect box;
    for (int y = 0; y < std::min(bandHeight, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 6 &&
                std::abs(c.green() - colour.green()) <= 6 &&
                std::abs(c.blue() - colour.blue()) <= 6)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

class WholeApplication : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KR_APP_EXECUTABLE
        GTEST_SKIP() << "this build has no application executable";
#endif
        if (!qEnvironmentVariableIsSet("KR_TEST_PULSE"))
            GTEST_SKIP() << "needs the private sound server (scripts/test-services)";
        if (!haveTools())
            GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick, paplay and espeak-ng";
        ASSERT_TRUE(home.isValid());
        // The application and this test read the same private folders.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, (home.path() + '/' + name).toUtf8());
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.set(QStringLiteral("onboarding.didAcknowledgeConsent"), true);
        defaults.set(QStringLiteral("capture.audioSource"), QStringLiteral("system"));

        display.setProcessChannelMode(QProcess::SeparateChannels);
        display.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x800x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(display.waitForStarted(5000));
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.contains('\n') && t.elapsed() < 10000) {
            display.waitForReadyRead(200);
            number += display.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"),
                   QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

    void TearDown() override {
        for (QProcess* p : {&speech, &app}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
        if (display.state() != QProcess::NotRunning) {
            display.terminate();
            display.waitForFinished(5000);
        }
    }

    QString xdotool(const QStringList& args) {
        return run(QStringLiteral("xdotool"), args, env);
    }

    // The main window: the largest visible window named "Kestrel Room".
    QString mainWindow() {
        QString best;
        int bestArea = 0;
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), QStringLiteral("^Kestrel Room$")});
        for (const QString& id : found.split('\n', Qt::SkipEmptyParts)) {
            const QString geometry =
                xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
            int w = 0, h = 0;
            for (const QString& line : geometry.split('\n')) {
                if (line.startsWith(QStringLiteral("WIDTH=")))
                    w = line.mid(6).toInt();
                if (line.startsWith(QStringLiteral("HEIGHT=")))
                    h = line.mid(7).toInt();
            }
            if (w * h > bestArea) {
                bestArea = w * h;
                best = id;
            }
        }
        return best;
    }

    QImage shoot(const QString& window, const QString& name) {
        const QString path = artifactsDir() + '/' + name;
        run(QStringLiteral("import"), {QStringLiteral("-window"), window, path}, env);
        return QImage(path);
    }

    QString recordingsFolder() const {
        return home.path() + QStringLiteral("/XDG_DATA_HOME/KestrelRoom/Recordings");
    }

    QTemporaryDir home;
    QProcess display;
    QProcess app;
    QProcess speech;
    QProcessEnvironment env;
};

} // namespace

TEST_F(WholeApplication, RecordsFiveSecondsOfSpeechFromTheKeyboardAndKeepsTheSession) {
    // Speech to play: espeak-ng into a file, played over and over into the
    // null output that system audio records.
    const QString speechFile = home.path() + QStringLiteral("/speech.wav");
    run(QStringLiteral("espeak-ng"),
        {QStringLiteral("-w"), speechFile,
         QStringLiteral("Good morning. This is the weekly meeting of the planning group. We "
                        "talk about the budget, the schedule and the next steps.")},
        env);
    ASSERT_TRUE(QFileInfo(speechFile).size() > 1000);

    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef KR_APP_EXECUTABLE
    app.start(QStringLiteral(KR_APP_EXECUTABLE), {});
#endif
    ASSERT_TRUE(app.waitForStarted(10000));

    QString window;
    QElapsedTimer t;
    t.start();
    while (window.isEmpty() && t.elapsed() < 30000) {
        QThread::msleep(200);
        window = mainWindow();
    }
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QThread::msleep(500);

    speech.setProcessEnvironment(env);
    speech.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("while true; do paplay --device=kr_test_sink '%1'; done").arg(speechFile)});
    ASSERT_TRUE(speech.waitForStarted(5000));

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+r")});

    // The recording runs from the moment its file exists.
    QString wav;
    t.restart();
    while (wav.isEmpty() && t.elapsed() < 20000) {
        const auto files =
            QDir(recordingsFolder()).entryList({QStringLiteral("*.wav")}, QDir::Files);
        if (!files.isEmpty())
            wav = recordingsFolder() + '/' + files.first();
        else
            QThread::msleep(20);
    }
    ASSERT_FALSE(wav.isEmpty()) << "Ctrl+R started no recording";
    // The file is made before the sound server sends anything: the recording
    // runs from its first audio.
    t.restart();
    while (QFileInfo(wav).size() <= 44 && t.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_GT(QFileInfo(wav).size(), 44) << "no audio reached the recording";
    QElapsedTimer recording;
    recording.start();
    QThread::msleep(2500);
    shoot(window, QStringLiteral("recording.png"));
    QThread::msleep(uint(std::max<qint64>(0, 5000 - recording.elapsed())));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+r")});
    speech.terminate();

    // Once the recording is wrapped up the toolbar offers Save (green) beside
    // Discard (red): the green capsule is then narrower than Start Capture's.
    QRect save;
    t.restart();
    while (t.elapsed() < 30000) {
        const QImage shot = shoot(window, QStringLiteral("stopped.png"));
        const QRect green = colourBox(shot, Palette::captureGreen(), 140);
        const QRect red = colourBox(shot, Palette::captureRed(), 140);
        if (!green.isEmpty() && !red.isEmpty() && green.right() < red.left() &&
            green.width() < 150) {
            save = green;
            break;
        }
        QThread::msleep(300);
    }
    ASSERT_FALSE(save.isEmpty()) << "no Save button after stopping";
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(save.center().x()), QString::number(save.center().y()),
             QStringLiteral("click"), QStringLiteral("1")});
    // Away from the buttons, so that none is drawn hovered.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("700"),
             QStringLiteral("500")});

    // Saved: the idle offer comes back.
    bool idle = false;
    t.restart();
    while (!idle && t.elapsed() < 10000) {
        QThread::msleep(300);
        const QImage shot = shoot(window, QStringLiteral("saved.png"));
        const QRect green = colourBox(shot, Palette::captureGreen(), 140);
        idle = green.width() >= 150 && colourBox(shot, Palette::captureRed(), 140).isEmpty();
    }
    EXPECT_TRUE(idle) << "Save did not bring back Start Capture";

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForFinished(15000)) << "Ctrl+Q did not end the application";
    EXPECT_EQ(app.exitCode(), 0);

    // The library holds one saved session with the whole recording.
    LibraryViewModel library(
        LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
    const auto sessions = library.activeSessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto stored = library.session(sessions.front().id());
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->isPending);
    ASSERT_TRUE(stored->audioFileName.has_value());
    const auto seconds = WAVFileInfo::duration(recordingsFolder() + '/' + *stored->audioFileName);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 5.0, 0.3);
}
