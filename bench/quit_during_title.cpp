// How long the application takes to end when Quit is chosen while the
// language model writes a finished recording's title. The bench starts the
// application (its core and windows, offscreen, in private folders) as a child
// process over a tiny random model whose every token is held back 30 ms, so a
// title would take many seconds to finish. Once the model has written a few
// tokens, the child chooses Quit and says so; the parent measures from that
// line to the end of the process.
// Figures:
//   quit_to_exit_ms_median   median time from Quit to the end of the process
//   quit_to_exit_ms_max      the longest of the runs
//   tokens_after_quit_max    tokens the model still wrote after Quit, at most
//   runs                     runs measured
#include "BenchSupport.h"

#include <KRCore/ProcessEnd.h>
#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <KRInferenceLocal/LocalInferenceEngine.h>
#include <KRSession/SessionSnapshot.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <app/AppCore.h>
#include <atomic>
#include <capture/CaptureViewModel.h>
#include <chrono>
#include <cstdio>
#include <thread>
#include <window/AppWindows.h>

namespace {

using namespace kr::ui;

constexpr auto tokenDelay = std::chrono::milliseconds(30);
constexpr int tokensBeforeQuit = 3;
constexpr int runs = 5;

std::atomic<int> generated{0};

int child(int argc, char** argv, const QString& models) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrel-room"));
    // A user who has agreed to the terms, as anyone who recorded has.
    kr::settings::consentAcknowledged.store(*kr::UserDefaults::standard(), true);
    AppCore::Options options;
    options.modelsFolder = models;
    options.makeEngine = [](const QString& folder) {
        kr::LocalInferenceEngine::Options engine;
        engine.threads = 1;
        engine.onToken = [](int n) {
            generated = n;
            std::this_thread::sleep_for(tokenDelay);
        };
        return std::make_shared<kr::LocalInferenceEngine>(folder.toStdString(), std::nullopt,
                                                          std::move(engine));
    };
    options.permissionRows = [] { return PermissionsViewModel::Items{}; };
    options.updateConfiguration = UpdateCheckClient::Configuration::unconfigured();
    AppCore core(std::move(options));
    AppWindows::Options w;
    w.useTray = false;
    AppWindows windows(core, w);
    windows.show();
    // A recording has just ended: its title is asked of the model.
    const QString transcript = QStringLiteral(
        "We went through the budget for the quarter and agreed to move the launch to May.");
    // As the recording session reports it: to its pending session, then to
    // its observers.
    const kr::session::SessionSnapshot ended{
        transcript,      {0}, QDir::temp().filePath(QStringLiteral("none.wav")),
        kr::Date::now(), 6,   QStringLiteral("en")};
    core.pendingSession().recordingEnded(ended);
    emit core.capture().session().sessionEnded(ended);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &windows, [&] {
        if (generated < tokensBeforeQuit)
            return;
        watch.stop();
        QTextStream(stdout) << "quit " << generated.load() << Qt::endl;
        windows.quit();
    });
    watch.start(5);
    const int status = app.exec();
    QTextStream(stdout) << "tokens " << generated.load() << Qt::endl;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child")
        kr::endProcess(child(argc, argv, QString::fromLocal8Bit(argv[2])));

    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString models = home.filePath(QStringLiteral("Models"));
    const QString insight = models + QStringLiteral("/insight");
    QDir().mkpath(insight);
    const std::string make = std::string(KR_PYTHON) + " " + KR_TOOLS_DIR +
                             "/make_tiny_model.py --out '" + insight.toStdString() +
                             "' --hidden 128 --layers 2 > /dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "the tiny model could not be made\n");
        return 1;
    }

    std::vector<double> waits;
    int after = 0;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folders;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), folders.filePath(QString::fromLatin1(name)));
        const QString runtime = folders.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), models});
        QElapsedTimer sinceQuit;
        QByteArray out;
        int atQuit = -1;
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(2);
            out += p.readAllStandardOutput();
            if (atQuit < 0 && out.contains("quit ")) {
                sinceQuit.start();
                atQuit = out.mid(out.indexOf("quit ") + 5).split('\n').first().toInt();
            }
            if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0)
                break;
        }
        p.waitForFinished(-1);
        out += p.readAllStandardOutput();
        if (atQuit < 0) {
            std::fprintf(stderr, "run %d: the child never chose Quit\n%s", i, out.constData());
            return 1;
        }
        const double ms = double(sinceQuit.nsecsElapsed()) / 1e6;
        waits.push_back(ms);
        const qsizetype at = out.indexOf("tokens ");
        const int atEnd = at >= 0 ? out.mid(at + 7).split('\n').first().toInt() : atQuit;
        after = std::max(after, atEnd - atQuit);
    }
    const double worst = *std::max_element(waits.begin(), waits.end());
    std::printf("quit_to_exit_ms_median %.1f\n", kr::bench::median(waits));
    std::printf("quit_to_exit_ms_max %.1f\n", worst);
    std::printf("tokens_after_quit_max %d\n", after);
    std::printf("runs %d\n", runs);
    return 0;
}
