// How long the GUI thread stops answering while a recording is written to a
// slow store. The application's core records 60 s of audio from the file
// backend at full speed into an object store whose writes each take 200 ms
// longer, and the recording's transcript is over 100,000 characters from its
// first snapshot on, as if a long session had been pending for hours.
// Figures:
//   gui_longest_stall_ms       the longest gap between two turns of the GUI
//                              thread's event loop during the recording
//   snapshot_hook_ms_100k      the median time the snapshot hook keeps the GUI
//                              thread, at a transcript of 100,000 characters
//                              or more; snapshot_hook_max_ms_100k the longest
//   snapshots                  snapshots the recording handed out
//   store_writes               writes that reached the store
//   store_calls_on_gui_thread  store calls the GUI thread made during the
//                              recording
//   recording_wall_s           wall time of the recording, end included
// Then both ends of a three-hour recording whose header an earlier run left
// unfinished (its data size says one second): the next start restores it as
// the pending session, with the rest a quit left untranscribed, and quits
// while that rest is transcribed.
//   restore_gui_stall_ms_3h    the longest gap between two turns of the GUI
//                              thread's event loop from the restore's call
//                              until its header is repaired, its length read
//                              and the record updated
//   quit_gui_stall_ms_3h       the same from the quit's call (the last
//                              snapshot handed over, the header repaired)
//                              until the store and the file hold it
//   repair_and_length_ms_3h    what the header's repair and the length's
//                              read take on their own, the time they held
//                              the GUI thread when it did them
#include "BenchSupport.h"
#include "RecordingBench.h"
#include "StallMeter.h"

#include <KRAudioCapture/AudioFileDuration.h>
#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRAudioCapture/WAVFile.h>
#include <KRCore/Futures.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <KRPersistence/ModelContainer.h>
#include <KRPersistence/ObjectSessionStore.h>
#include <KRTranscription/Transcriber.h>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <app/AppCore.h>
#include <atomic>
#include <capture/CaptureViewModel.h>
#include <cmath>
#include <cstdio>
#include <session/SessionFlowModel.h>
#include <thread>

namespace {

using kr::Session;
using kr::SessionSummary;
using kr::transcription::TranscriptSpan;

constexpr auto writeDelay = std::chrono::milliseconds(200);
constexpr qsizetype pendingCharacters = 100000;

// An object store whose every write takes 200 ms longer. It counts the writes
// and the calls made on the GUI thread while `counting`.
class SlowStore final : public kr::bench::StoreWrapper {
public:
    using StoreWrapper::StoreWrapper;

    std::atomic<bool> counting{false};
    std::atomic<int> writes{0};
    std::atomic<int> guiThreadCalls{0};

protected:
    void around(bool isWrite, qsizetype, const std::function<void()>& call) override {
        if (counting && QThread::currentThread() == QCoreApplication::instance()->thread())
            ++guiThreadCalls;
        if (isWrite)
            std::this_thread::sleep_for(writeDelay);
        call();
        if (isWrite && counting)
            ++writes;
    }
};

// A recognizer that answers at once. It hears second 0 as a text of 100,000
// characters and every other second as one sentence naming it. That text is
// one word (letters only): the streaming transcriber compares the words of
// what it reads again with what it committed pair by pair, and a real hundred
// thousand characters lie hours back, outside every window it reads again.
class Pending100k final : public kr::bench::InstantTranscriber {
public:
    Pending100k() : longText_(pendingCharacters, u'a') {}

protected:
    std::vector<TranscriptSpan> hear(const std::vector<float>& samples) override {
        std::vector<TranscriptSpan> spans;
        for (const auto& run : kr::bench::toneRuns(samples))
            spans.emplace_back(
                run.second == 0
                    ? longText_
                    : QStringLiteral("Second %1 of the meeting went by.").arg(run.second),
                run.start, run.end);
        return spans;
    }

private:
    const QString longText_;
};

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

constexpr double threeHours = 3 * 3600;

// A recording of three hours whose writer died: the header still says one
// second of audio. It is silent but for a minute of tones after its first
// hour; the silence is a hole in the file, so it takes no room on the disk.
bool makeUnfinishedThreeHours(const QString& path) {
    try {
        kr::WAVWriter writer(path);
        writer.write(std::vector<float>(kr::processingSampleRate, 0.0f));
        writer.finalize();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recording_gui: could not write the recording: %s\n", e.what());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 oneSecond = file.size() - 44;
    if (!file.resize(44 + qint64(threeHours) * oneSecond) || !file.seek(44 + 3600 * oneSecond))
        return false;
    const std::vector<float> tones = kr::bench::minuteOfTones();
    QByteArray samples(qsizetype(tones.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < tones.size(); ++i) {
        const auto v = qint16(std::lrint(std::clamp(tones[i], -1.0f, 1.0f) * 32767.0f));
        samples[qsizetype(2 * i)] = char(v & 0xff);
        samples[qsizetype(2 * i + 1)] = char((v >> 8) & 0xff);
    }
    return file.write(samples) == samples.size();
}

// Seconds of audio the header of such a recording declares (16 kHz, 16-bit
// mono, the data size at byte 40).
double declaredSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(40))
        return 0;
    const QByteArray size = file.read(4);
    if (size.size() != 4)
        return 0;
    quint32 bytes = 0;
    for (int i = 3; i >= 0; --i)
        bytes = (bytes << 8) | quint8(size[i]);
    return double(bytes) / (2.0 * kr::processingSampleRate);
}

bool makeWav(const QString& path) {
    try {
        kr::WAVWriter writer(path);
        writer.write(kr::bench::minuteOfTones());
        writer.finalize();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recording_gui: could not write the input: %s\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString wav = dir.filePath(QStringLiteral("minute.wav"));
    if (!makeWav(wav))
        return 1;
    const QString recordings = dir.filePath(QStringLiteral("Recordings"));
    SlowStore* slow = nullptr;
    auto defaults = std::make_shared<kr::UserDefaults>();
    auto options = kr::bench::coreOptions(dir, defaults, [&](auto store) {
        auto wrapped = std::make_unique<SlowStore>(std::move(store));
        slow = wrapped.get();
        return wrapped;
    });
    // A refine pass for every second of audio and no interval between
    // snapshots: a snapshot for about every second recorded.
    options.makeCapture = [&] {
        return std::make_unique<kr::ui::CaptureViewModel>(
            kr::CaptureBackendFactory::make(kr::AudioSource::system, false, false),
            std::make_shared<Pending100k>(),
            kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                         .refineSeconds = 1,
                                                         .snapshotInterval = 0,
                                                         .recordingsDirectory = recordings,
                                                         .stallThreshold = 6},
            defaults);
    };
    kr::ui::AppCore core(std::move(options));
    core.wire();
    kr::ui::CaptureViewModel& capture = core.capture();

    std::vector<double> hookMs;
    int snapshots = 0;
    // The session's own hand-over to the pending session, timed here: the
    // bench takes the snapshots in its place.
    const auto advanced = kr::bench::takeOverPendingSession(core);
    QObject::connect(&capture, &kr::ui::CaptureViewModel::sessionAdvanced,
                     [&](const kr::session::SessionSnapshot& snapshot) {
                         const auto t0 = kr::bench::Clock::now();
                         advanced(snapshot);
                         ++snapshots;
                         if (snapshot.transcript.size() >= pendingCharacters)
                             hookMs.push_back(kr::bench::secondsSince(t0) * 1000);
                     });

    kr::bench::StallMeter meter;
    slow->counting = true;
    const auto t0 = kr::bench::Clock::now();
    meter.start();

    auto importing = capture.importAudioFile(wav);
    if (!kr::bench::runUntil([&] { return importing.isReady(); }, 600000)) {
        std::fprintf(stderr, "recording_gui: the recording did not end\n");
        return 1;
    }
    meter.stop();
    const double wall = kr::bench::secondsSince(t0);
    slow->counting = false;

    // What is still on its way to the store gets there outside the measurement.
    const QString final = capture.transcript();
    std::optional<Session> stored;
    const auto pending = core.library().pendingSession();
    const bool storedAll = pending && kr::bench::runUntil(
                                          [&] {
                                              stored = slow->session(pending->id);
                                              return stored && stored->transcript == final;
                                          },
                                          120000);
    if (!storedAll || final.size() < pendingCharacters || hookMs.empty()) {
        std::fprintf(stderr,
                     "recording_gui: the store does not hold the recording's %lld characters\n",
                     static_cast<long long>(final.size()));
        return 1;
    }

    print("gui_longest_stall_ms", meter.longestMs(), "ms");
    print("snapshot_hook_ms_100k", kr::bench::median(hookMs), "ms");
    print("snapshot_hook_max_ms_100k", *std::max_element(hookMs.begin(), hookMs.end()), "ms");
    print("snapshots", snapshots, "count");
    print("store_writes", slow->writes, "count");
    print("store_calls_on_gui_thread", slow->guiThreadCalls, "count");
    print("recording_wall_s", wall, "s");

    // --- both ends of a three-hour recording ---
    // The recording above is discarded; an earlier run's recording of three
    // hours waits in the store as the pending session, with a transcript of
    // three hours and the rest after its first hour untranscribed.
    capture.setPendingSession(&core.pendingSession());
    core.sessionFlow()->discard(kr::Date::now());
    const QString longName = QStringLiteral("three hours.wav");
    const QString longPath = QDir(recordings).filePath(longName);
    if (!makeUnfinishedThreeHours(longPath))
        return 1;
    {
        QTemporaryDir copyDir;
        const QString copy = copyDir.filePath(QStringLiteral("copy.wav"));
        if (!makeUnfinishedThreeHours(copy))
            return 1;
        const auto t1 = kr::bench::Clock::now();
        kr::WAVHeaderRepair::repair(copy);
        const auto length = kr::audioFileDuration(copy);
        print("repair_and_length_ms_3h", kr::bench::secondsSince(t1) * 1000, "ms");
        if (!length || std::abs(*length - threeHours) > 1) {
            std::fprintf(stderr, "recording_gui: the repaired copy is not three hours long\n");
            return 1;
        }
    }
    QStringList sentences;
    for (int minute = 0; minute < 180; ++minute)
        sentences.push_back(QStringLiteral("Minute %1 of the meeting went by with its words.")
                                .arg(minute)
                                .repeated(20));
    const Session left{.id = kr::newUuid(),
                       .date = kr::Date::now(),
                       .title = QStringLiteral("Three hours"),
                       .transcript = sentences.join(QStringLiteral("\n\n")),
                       .audioFileName = longName,
                       .duration = 1,
                       .isPending = true};
    kr::waitForResult(core.sessionLibrary().onStore([left](kr::SessionStoring& store) {
        store.save(left);
        return 0;
    }));
    kr::settings::untranscribedRest.store(
        *defaults, nlohmann::json{{"recording", longName.toStdString()}, {"from", 3600.0}});
    core.library().reload();
    if (!kr::bench::runUntil([&] { return core.pendingSession().record().has_value(); }, 60000)) {
        std::fprintf(stderr, "recording_gui: the pending recording was not found\n");
        return 1;
    }

    const auto t3 = kr::bench::Clock::now();
    meter.start();
    if (!core.sessionFlow()->restorePendingSession()) {
        std::fprintf(stderr, "recording_gui: the pending recording was not restored\n");
        return 1;
    }
    meter.tick();
    const bool restored = kr::bench::runUntil(
        [&] {
            const auto& record = core.pendingSession().record();
            return !capture.session().isRestoring() && record &&
                   std::abs(declaredSeconds(longPath) - threeHours) < 1 &&
                   std::abs(record->duration - threeHours) < 1 &&
                   !core.library().isWriting(left.id);
        },
        120000);
    meter.stop();
    if (!restored) {
        std::fprintf(stderr, "recording_gui: the restore did not take the file's length\n");
        return 1;
    }
    print("restore_gui_stall_ms_3h", meter.longestMs(), "ms");
    print("restore_wall_ms_3h", kr::bench::secondsSince(t3) * 1000, "ms");

    if (!kr::bench::runUntil(
            [&] {
                return capture.isTranscribingRest() &&
                       capture.currentSnapshot().transcript.size() > left.transcript.size();
            },
            60000)) {
        std::fprintf(stderr, "recording_gui: the rest was not taken up\n");
        return 1;
    }
    // The header an earlier run left whole is unfinished again, as a
    // running recording's is between two refreshes.
    {
        QFile file(longPath);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(40))
            return 1;
        const char oneSecond[4] = {0, 0x7d, 0, 0};
        file.write(oneSecond, 4);
    }
    if (std::abs(declaredSeconds(longPath) - 1) > 0.01)
        return 1;
    const auto t2 = kr::bench::Clock::now();
    meter.start();
    if (!capture.session().prepareQuit()) {
        std::fprintf(stderr, "recording_gui: the quit kept nothing\n");
        return 1;
    }
    core.stopEngineWork();
    meter.tick();
    QFuture<void> written = core.library().flushWrites();
    const bool quit = kr::bench::runUntil(
        [&] {
            const auto length =
                written.isFinished() ? kr::audioFileDuration(longPath) : std::optional<double>();
            return length && std::abs(*length - threeHours) < 1;
        },
        120000);
    meter.stop();
    if (!quit) {
        std::fprintf(stderr, "recording_gui: the quit did not repair the header\n");
        return 1;
    }
    print("quit_gui_stall_ms_3h", meter.longestMs(), "ms");
    print("quit_wall_ms_3h", kr::bench::secondsSince(t2) * 1000, "ms");
    return 0;
}
