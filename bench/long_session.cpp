// What a three-hour recording costs compared with a ten-minute one. The
// application's core records three hours of audio from the file backend at
// full speed into a real object store, with the Live page shown over the
// capture model as in the application; the recognizer answers at once and
// hears about 15 characters of speech a second, which makes a three-hour
// transcript of about 160,000 characters. Snapshots are handed to the session
// sink every 15 s of audio, the application's interval.
// Figures, each at 10 minutes (_10min) and at 3 hours (_3h):
//   rss_mib                    resident memory
//   snapshot_write_ms          one write of the pending session into the store
//                              (median of the five after the moment)
//   snapshot_hook_ms           the GUI thread's time in the snapshot hook
//                              (median of the five after the moment)
//   view_append_ms             one sentence appended to the Live page's
//                              transcript of that length, from the change to
//                              the end of its paint (GUI thread time, median)
//   transcriber_backlog_s      audio captured but not yet transcribed
// and the ratios the targets are stated in: rss_growth_mib (3 h minus 10 min),
// snapshot_write_ratio and view_append_ratio (3 h over 10 min).
#include "BenchSupport.h"
#include "RecordingBench.h"
#include "SpeechText.h"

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
#include <algorithm>
#include <app/AppCore.h>
#include <atomic>
#include <capture/CaptureViewModel.h>
#include <cmath>
#include <cstdio>
#include <live/LivePane.h>
#include <mutex>
#include <numbers>
#include <random>
#include <time.h>

namespace {

using kr::Session;
using kr::SessionSummary;
using kr::transcription::TranscriptSpan;

constexpr int recordedMinutes = 180;
constexpr double snapshotEvery = 15;
constexpr double earlyMark = 600;
constexpr double lateMark = recordedMinutes * 60.0 - 2 * snapshotEvery;

// A real object store that times each write, keyed by the length of the
// transcript it wrote.
class TimedStore final : public kr::bench::StoreWrapper {
public:
    using StoreWrapper::StoreWrapper;

    // The median time of the first `count` writes of at least `characters`.
    double writeMsFrom(qsizetype characters, size_t count) {
        std::lock_guard lock(mutex_);
        std::vector<double> ms;
        for (const auto& [length, took] : writes_)
            if (length >= characters && ms.size() < count)
                ms.push_back(took);
        return ms.empty() ? -1 : kr::bench::median(ms);
    }

protected:
    void around(bool isWrite, qsizetype characters, const std::function<void()>& call) override {
        const auto t0 = kr::bench::Clock::now();
        call();
        if (!isWrite)
            return;
        std::lock_guard lock(mutex_);
        writes_.emplace_back(characters, kr::bench::secondsSince(t0) * 1000);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<qsizetype, double>> writes_;
};

// Two or three words for each second of the minute, a sentence every five.
std::vector<QString> phrasesOfTheMinute() {
    std::vector<QString> out;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> word(0, int(std::size(kr::bench::speechWords)) - 1);
    for (int k = 0; k < 60; ++k) {
        QString phrase;
        const int words = 2 + k % 2;
        for (int i = 0; i < words; ++i) {
            QString w = QString::fromUtf8(kr::bench::speechWords[word(rng)]);
            if (i == 0 && k % 5 == 0)
                w[0] = w[0].toUpper();
            phrase += (i ? QStringLiteral(" ") : QString()) + w;
        }
        if (k % 5 == 4)
            phrase += u'.';
        out.push_back(phrase);
    }
    return out;
}

// A recognizer that answers at once with the phrase of each second's tone.
class TonePhrases final : public kr::bench::InstantTranscriber {
public:
    TonePhrases() : phrases_(phrasesOfTheMinute()) {}

protected:
    std::vector<TranscriptSpan> hear(const std::vector<float>& samples) override {
        std::vector<TranscriptSpan> spans;
        for (const auto& run : kr::bench::toneRuns(samples))
            spans.emplace_back(phrases_[size_t(run.second)], run.start, run.end);
        return spans;
    }

private:
    const std::vector<QString> phrases_;
};

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

bool makeWav(const QString& path) {
    try {
        const auto minute = kr::bench::minuteOfTones();
        kr::WAVWriter writer(path);
        for (int m = 0; m < recordedMinutes; ++m)
            writer.write(minute);
        writer.finalize();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "long_session: could not write the input: %s\n", e.what());
        return false;
    }
}

double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// What the recording looked like at one moment.
struct Moment {
    bool taken = false;
    double rssMib = 0;
    double backlogSeconds = 0;
    kr::session::SessionSnapshot snapshot;
    std::vector<double> hookMs;
};

// The Live page's inputs over `capture` and the core's other models, as the
// application gives them.
kr::ui::LivePane::Inputs livePaneInputs(kr::ui::AppCore& core, kr::ui::CaptureViewModel& capture,
                                        std::shared_ptr<kr::UserDefaults> defaults) {
    kr::ui::LivePane::Inputs in;
    in.capture = &capture;
    in.insight = &core.insightLive();
    in.liveTx = core.liveTx();
    in.translation = &core.translation();
    in.engineCoordinator = &core.engineCoordinator();
    in.defaults = std::move(defaults);
    return in;
}

// The Live page over a capture model of its own, as the application builds it,
// showing `at`'s transcript; the median GUI-thread time of appending one
// sentence, from the change to the end of the paint.
double viewAppendMs(kr::ui::AppCore& core, const kr::session::SessionSnapshot& at) {
    auto defaults = std::make_shared<kr::UserDefaults>();
    kr::ui::CaptureViewModel capture(
        kr::CaptureBackendFactory::make(kr::AudioSource::system, false, false), nullptr,
        kr::session::RecordingSession::Configuration{
            .windowSeconds = 5, .refineSeconds = 15, .snapshotInterval = 15, .stallThreshold = 6},
        defaults);
    kr::ui::LivePane pane(livePaneInputs(core, capture, defaults));
    bool refreshed = false;
    QObject::connect(&pane, &kr::ui::LivePane::refreshed, [&] { refreshed = true; });
    pane.resize(1100, 820);
    pane.show();

    QString text = at.transcript;
    std::vector<double> ms;
    std::mt19937 rng(5);
    for (int i = 0; i < 16; ++i) {
        text += u' ';
        kr::bench::appendSentence(text, rng);
        refreshed = false;
        const double before = threadMilliseconds();
        capture.restoreFinishedSession(text, at.paragraphStarts, std::nullopt, at.startedAt,
                                       at.duration, QStringLiteral("en"));
        if (!kr::bench::runUntil([&] { return refreshed; }, 10000))
            return -1;
        pane.repaint();
        QCoreApplication::processEvents();
        if (i > 0) // the first one lays out the whole page
            ms.push_back(threadMilliseconds() - before);
    }
    return kr::bench::median(ms);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString wav = dir.filePath(QStringLiteral("three-hours.wav"));
    if (!makeWav(wav))
        return 1;
    const QString recordings = dir.filePath(QStringLiteral("Recordings"));
    TimedStore* timed = nullptr;
    auto defaults = std::make_shared<kr::UserDefaults>();
    auto options = kr::bench::coreOptions(dir, defaults, [&](auto store) {
        auto wrapped = std::make_unique<TimedStore>(std::move(store));
        timed = wrapped.get();
        return wrapped;
    });
    // A snapshot after every pass; the hook below hands on one per 15 s of
    // audio, the application's interval measured on the recording's own time
    // rather than the wall clock, which runs far slower than the audio here.
    options.makeCapture = [&] {
        return std::make_unique<kr::ui::CaptureViewModel>(
            kr::CaptureBackendFactory::make(kr::AudioSource::system, false, false),
            std::make_shared<TonePhrases>(),
            kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                         .refineSeconds = 15,
                                                         .snapshotInterval = 0,
                                                         .recordingsDirectory = recordings,
                                                         .stallThreshold = 6},
            defaults);
    };
    kr::ui::AppCore core(std::move(options));
    core.wire();
    kr::ui::CaptureViewModel& capture = core.capture();

    // The Live page, fed by the recording as in the application.
    kr::ui::LivePane livePane(livePaneInputs(core, capture, defaults));
    livePane.resize(1100, 820);
    livePane.show();

    // An import's snapshots carry the file's whole length; how far the
    // recording has come is read off its transcript, which grows by the same
    // phrases every minute.
    double charactersPerMinute = 0;
    for (const QString& phrase : phrasesOfTheMinute())
        charactersPerMinute += double(phrase.size() + 1);
    Moment early, late;
    double nextSnapshotAt = snapshotEvery;
    // The session's own hand-over to the pending session, timed here: the
    // bench takes the snapshots in its place.
    const auto advanced = kr::bench::takeOverPendingSession(core);
    QObject::connect(
        &capture, &kr::ui::CaptureViewModel::sessionAdvanced,
        [&](const kr::session::SessionSnapshot& snapshot) {
            const double position = 60 * double(snapshot.transcript.size()) / charactersPerMinute;
            if (position < nextSnapshotAt)
                return;
            nextSnapshotAt = (std::floor(position / snapshotEvery) + 1) * snapshotEvery;
            for (auto [moment, mark] : {std::pair{&early, earlyMark}, std::pair{&late, lateMark}}) {
                if (!moment->taken && position >= mark) {
                    moment->taken = true;
                    moment->rssMib = double(kr::bench::statusKiB("VmRSS")) / 1024;
                    moment->backlogSeconds = capture.transcriptionBacklogSeconds();
                    moment->snapshot = snapshot;
                }
            }
            const auto t0 = kr::bench::Clock::now();
            advanced(snapshot);
            const double ms = kr::bench::secondsSince(t0) * 1000;
            for (Moment* moment : {&early, &late})
                if (moment->taken && moment->hookMs.size() < 5)
                    moment->hookMs.push_back(ms);
        });

    auto importing = capture.importAudioFile(wav);
    if (!kr::bench::runUntil([&] { return importing.isReady(); }, 540000)) {
        std::fprintf(stderr, "long_session: the recording did not end within 9 minutes\n");
        return 1;
    }
    if (!early.taken || !late.taken || early.hookMs.empty() || late.hookMs.empty()) {
        std::fprintf(stderr, "long_session: the recording ended at %lld characters\n",
                     static_cast<long long>(capture.transcript().size()));
        return 1;
    }
    // What is still on its way to the store gets there before the writes are read.
    const QString final = capture.transcript();
    const auto pending = core.library().pendingSession();
    if (!pending || !kr::bench::runUntil(
                        [&] {
                            const auto stored = timed->session(pending->id);
                            return stored && stored->transcript == final;
                        },
                        60000)) {
        std::fprintf(stderr, "long_session: the store does not hold the recording\n");
        return 1;
    }

    const double writeEarly = timed->writeMsFrom(early.snapshot.transcript.size(), 5);
    const double writeLate = timed->writeMsFrom(late.snapshot.transcript.size(), 5);
    const double appendEarly = viewAppendMs(core, early.snapshot);
    const double appendLate = viewAppendMs(core, late.snapshot);

    print("transcript_characters_10min", double(early.snapshot.transcript.size()), "chars");
    print("transcript_characters_3h", double(late.snapshot.transcript.size()), "chars");
    print("rss_mib_10min", early.rssMib, "MiB");
    print("rss_mib_3h", late.rssMib, "MiB");
    print("rss_growth_mib", late.rssMib - early.rssMib, "MiB");
    print("snapshot_write_ms_10min", writeEarly, "ms");
    print("snapshot_write_ms_3h", writeLate, "ms");
    print("snapshot_write_ratio", writeLate / writeEarly, "ratio");
    print("snapshot_hook_ms_10min", kr::bench::median(early.hookMs), "ms");
    print("snapshot_hook_ms_3h", kr::bench::median(late.hookMs), "ms");
    print("view_append_ms_10min", appendEarly, "ms");
    print("view_append_ms_3h", appendLate, "ms");
    print("view_append_ratio", appendLate / appendEarly, "ratio");
    print("transcriber_backlog_s_10min", early.backlogSeconds, "s");
    print("transcriber_backlog_s_3h", late.backlogSeconds, "s");
    return 0;
}
