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
#include "BenchSupport.h"
#include "RecordingBench.h"
#include "StallMeter.h"

#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRAudioCapture/WAVFile.h>
#include <KRCore/Futures.h>
#include <KRCore/ProcessingRate.h>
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
    return 0;
}
