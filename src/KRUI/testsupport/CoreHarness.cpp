// The application core as a process of its own, for the tests that need a
// real process to kill: the application's start-up, store, recordings folder,
// single-instance lock and live capture of system audio, with a scripted
// recognizer (no speech model is needed) that hears words wherever there is
// sound, and a snapshot interval of the test's choice.
//
//   kr-core-harness record [--snapshot-interval S] [--lock PATH]
//       records until SIGINT/SIGTERM (or a kill); prints "recording" once the
//       capture runs and one JSON line per snapshot written.
//   kr-core-harness report [--save] [--lock PATH]
//       prints the state after start-up as one JSON line; with --save, saves
//       the pending session and prints the state again.
//   kr-core-harness hold [--lock PATH]
//       starts up, prints "ready" and waits for SIGINT/SIGTERM.
//
// Exit codes: 0 done, 1 the recording could not start, 3 another copy runs.
#include "HeadlessRecording.h"
#include "KRUI/InsightViewModel.h"
#include "ScriptedTranscriber.h"
#include "app/AppCore.h"
#include "app/InstanceLock.h"
#include "app/TerminationSignals.h"
#include "capture/CaptureViewModel.h"
#include "library/LibraryViewModel.h"
#include "session/SessionFlowModel.h"

#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRCore/Futures.h>
#include <KRCore/ProcessEnd.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/UserDefaults.h>
#include <KRTranscription/HeardAudio.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

using namespace kr;
using namespace kr::ui;

namespace {

void printLine(const QString& line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

void printJson(const QJsonObject& object) {
    printLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// One word per stretch of sound, named by where it starts, so that a longer
// recording has a longer transcript.
test::ScriptedTranscriber::Hearing wordsWhereSound() {
    return [](const std::vector<float>& samples) {
        using transcription::Voice::blockFrames;
        test::ScriptedReading reading;
        reading.language = QStringLiteral("en");
        int64_t runStart = -1;
        int64_t quiet = 0;
        const auto n = int64_t(samples.size());
        auto close = [&](int64_t end) {
            if (runStart < 0)
                return;
            const double from = double(runStart) / processingSampleRate;
            reading.spans.emplace_back(QStringLiteral("word%1").arg(qRound64(from * 10)), from,
                                       double(end) / processingSampleRate);
            runStart = -1;
        };
        for (int64_t at = 0; at < n; at += blockFrames) {
            const int64_t len = std::min<int64_t>(blockFrames, n - at);
            if (transcription::Voice::isVoicedBlock({samples.data() + at, size_t(len)})) {
                if (runStart < 0)
                    runStart = at;
                quiet = 0;
            } else if (runStart >= 0 && ++quiet > 10) {
                close(at);
            }
        }
        close(n);
        return reading;
    };
}

QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonObject stateOf(AppCore& core) {
    QJsonArray sessions;
    // Records not in memory are read on the store's actor, after what the
    // library handed over is written.
    waitForResult(core.library().flushWrites());
    for (const SessionSummary& row : core.library().sessions()) {
        auto full = core.library().session(row.id);
        if (!full)
            full = waitForResult(core.sessionLibrary().onStore(
                [id = row.id](SessionStoring& store) { return store.session(id); }));
        sessions.append(QJsonObject{
            {QStringLiteral("id"), row.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("isPending"), row.isPending},
            {QStringLiteral("isDeleted"), row.deletedAt.has_value()},
            {QStringLiteral("audioFileName"), optionalText(row.audioFileName)},
            {QStringLiteral("duration"), row.duration},
            {QStringLiteral("transcript"), full ? full->transcript : QString()},
        });
    }
    const AppCore::StartupReport& report = core.startupReport();
    const CaptureViewModel& capture = core.capture();
    const auto& selection = core.library().selection();
    return QJsonObject{
        {QStringLiteral("restored"), report.restoredPendingSession},
        {QStringLiteral("adopted"), report.adoptedRecordings},
        {QStringLiteral("deleted"), QJsonArray::fromStringList(report.deletedRecordings)},
        {QStringLiteral("unreadable"), QJsonArray::fromStringList(report.unreadableRecordings)},
        {QStringLiteral("adoptionSkipped"), report.adoptionSkipped},
        {QStringLiteral("recordingsFolder"), capture.recordingsDirectoryPath()},
        {QStringLiteral("sessions"), sessions},
        {QStringLiteral("pendingSessionID"),
         core.pendingSession().id()
             ? QJsonValue(core.pendingSession().id()->toString(QUuid::WithoutBraces))
             : QJsonValue()},
        {QStringLiteral("selection"),
         selection ? QJsonValue(selection->toString(QUuid::WithoutBraces)) : QJsonValue()},
        {QStringLiteral("capture"),
         QJsonObject{
             {QStringLiteral("isActive"), capture.isActive()},
             {QStringLiteral("transcript"), capture.transcript()},
             {QStringLiteral("recording"), optionalText(capture.lastRecordingPath())},
             {QStringLiteral("duration"), capture.lastDuration()},
         }},
    };
}

int run(QCoreApplication& app) {
    QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    double snapshotInterval = 1;
    QString lockPath = InstanceLock::defaultPath();
    bool save = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--snapshot-interval") && i + 1 < args.size())
            snapshotInterval = args[++i].toDouble();
        else if (args[i] == QLatin1String("--lock") && i + 1 < args.size())
            lockPath = args[++i];
        else if (args[i] == QLatin1String("--save"))
            save = true;
    }

    const auto lock = InstanceLock::acquire(lockPath);
    if (!lock) {
        printLine(InstanceLock::alreadyRunningMessage());
        return 3;
    }

    AppCore::Options options;
    // A refine pass every 2 s (the application's: 15 s) commits text, and so
    // brings snapshots, soon after speech starts.
    options.makeCapture = [snapshotInterval] {
        auto transcriber = std::make_shared<test::ScriptedTranscriber>();
        transcriber->setHearing(wordsWhereSound());
        return std::make_unique<CaptureViewModel>(
            CaptureBackendFactory::make(AudioSource::system, false, false), transcriber,
            kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                         .refineSeconds = 2,
                                                         .snapshotInterval = snapshotInterval,
                                                         .stallThreshold = 6},
            UserDefaults::standard());
    };
    // No language model: the recovery concerns the recording, not its title.
    options.modelsFolder = QString();
    AppCore core(std::move(options));
    core.wire();

    if (mode == QLatin1String("report")) {
        // A restored recording's file work (its header, its length) comes
        // back to the session on a later turn of the event loop.
        QElapsedTimer restoring;
        restoring.start();
        while (core.capture().session().isRestoring() && restoring.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        printJson(stateOf(core));
        if (save) {
            core.sessionFlow()->save();
            printJson(stateOf(core));
        }
        return 0;
    }

    TerminationSignals termination;
    if (mode == QLatin1String("hold")) {
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                         &QCoreApplication::quit);
        printLine(QStringLiteral("ready"));
        return app.exec();
    }
    if (mode != QLatin1String("record")) {
        printLine(QStringLiteral("unknown mode"));
        return 2;
    }

    // Each snapshot is reported after the core has written it.
    QObject::connect(
        &core.capture(), &CaptureViewModel::sessionAdvanced, &core,
        [&core](const kr::session::SessionSnapshot& snapshot) {
            // The pending session took the snapshot and handed it to its writer;
            // the line waits for the store, so that a kill after it finds the
            // snapshot stored.
            waitForResult(core.library().flushWrites());
            printJson(QJsonObject{{QStringLiteral("snapshot"), snapshot.duration},
                                  {QStringLiteral("transcript"), snapshot.transcript},
                                  {QStringLiteral("recording"), optionalText(snapshot.audioPath)}});
        });
    onCapture(&core.capture(), &app, {CaptureViewModel::Field::state}, [&core] {
        if (core.capture().isRecording())
            printLine(QStringLiteral("recording"));
    });
    HeadlessRecording recording(core, termination, &printLine);
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&] {
        [](HeadlessRecording& r, int& code) -> QCoro::Task<void> {
            code = co_await r.run();
            QCoreApplication::quit();
        }(recording, exitCode);
    });
    app.exec();
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int status = run(app);
    // What the core's teardown posted (see KRCore/ProcessEnd.h).
    kr::finishPostedWork();
    return status;
}
