// What a live recording costs in memory when its transcription cannot keep
// up. A source paced like a sound server (10 ms chunks, on time) feeds an hour
// of the microphone's audio through the real capture controller and WAV
// writer, the near-field gate, the streaming transcriber and the snapshots
// into a real store, with the Live page shown over the capture model as in the
// application. The recognizer takes twice a window's length for each window,
// so with the refine passes the transcript falls about four times slower than
// real time behind the recording. Time runs `speedup` times faster than the
// wall clock for every part (source, session clock, capture controller,
// snapshot interval, recognizer), so only the recognizer's speed differs from
// a real recording. After the hour the recording stops, the recognizer
// answers at once, and what waited is transcribed to the end.
// Figures:
//   rss_mib_at_10min         resident memory at 10 minutes of audio
//   rss_mib_at_end           resident memory at the end of the hour
//   rss_growth_mib_per_hour  their difference over the 50 minutes between
//   backlog_s_at_end         audio captured and not yet transcribed at the end
//   audio_lost_s             source audio missing from the recording file, plus
//                            recorded audio that the final transcript does not
//                            reach after the stop
//   drain_s                  wall time from the stop to the end of the rest
//   wall_s                   wall time of the hour
#include "BenchSupport.h"
#include "RecordingBench.h"

#include <KRAudioCapture/CaptureBackend.h>
#include <KRAudioCapture/WAVFile.h>
#include <KRCore/Futures.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/SerialExecutor.h>
#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <KRSession/RecordingSession.h>
#include <KRSession/SessionClock.h>
#include <KRTranscription/Transcriber.h>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>
#include <QThread>
#include <app/AppCore.h>
#include <atomic>
#include <capture/CaptureViewModel.h>
#include <chrono>
#include <cstdio>
#include <live/LivePane.h>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;
using kr::transcription::TranscriptSpan;

constexpr double speedup = 40;
constexpr int recordedMinutes = 60;
constexpr double earlyMark = 600;
constexpr size_t chunkFrames = kr::processingSampleRate / 100;

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The steady clock, `speedup` times faster; sleeps and waits as much shorter.
class FastClock final : public kr::session::SessionClock {
public:
    std::chrono::nanoseconds now() const override {
        return std::chrono::nanoseconds(
            int64_t(double((std::chrono::steady_clock::now() - origin_).count()) * speedup));
    }
    QFuture<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) override {
        return system_->sleep(scaled(duration), std::move(stop));
    }
    kr::Date wallNow() const override { return kr::Date::now(); }
    QCoro::Task<void> wait(std::chrono::nanoseconds duration, std::stop_token stop) override {
        co_await system_->wait(scaled(duration), std::move(stop));
    }

private:
    static std::chrono::nanoseconds scaled(std::chrono::nanoseconds d) {
        return std::chrono::nanoseconds(int64_t(double(d.count()) / speedup));
    }
    const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
    const std::shared_ptr<kr::session::SessionClock> system_ = kr::session::SessionClock::system();
};

// A sound server's delivery: 10 ms chunks of the minute of tones in a quiet
// room, each handed
// on when its time has come (on the fast clock), never waiting for the reader.
class PacedSource final : public kr::CaptureBackend {
public:
    explicit PacedSource(int64_t totalFrames) : total_(totalFrames) {}
    ~PacedSource() override { halt(); }

    QFuture<kr::AudioChunkStream> start() override {
        halt();
        kr::AudioChunkStream stream;
        stream_ = stream;
        stopping_ = false;
        thread_ = std::thread([this, stream] { deliver(stream); });
        return kr::readyFuture(stream);
    }
    QFuture<void> pause() override { return kr::readyFuture(); }
    QFuture<void> resume() override { return kr::readyFuture(); }
    QFuture<void> stop() override {
        halt();
        return kr::readyFuture();
    }

    int64_t delivered() const { return delivered_.load(); }
    bool isDone() const { return delivered_.load() >= total_; }

private:
    void deliver(kr::AudioChunkStream stream) {
        const std::vector<float> minute = kr::bench::minuteOfTones();
        const auto begin = std::chrono::steady_clock::now();
        std::mt19937 rng(11);
        std::normal_distribution<float> room(0.f, 0.001f);
        int64_t at = delivered_.load();
        const int64_t first = at;
        while (!stopping_ && at < total_) {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const auto due = int64_t(wall * speedup * kr::processingSampleRate) + first;
            while (at + int64_t(chunkFrames) <= due && at < total_) {
                std::vector<float> chunk(chunkFrames);
                for (size_t i = 0; i < chunkFrames; ++i) {
                    // A quiet room under everything, as a microphone hears
                    // it, and a first moment of it alone, from which the
                    // gate learns its floor.
                    const int64_t frame = at + int64_t(i) - roomFrames;
                    chunk[i] = room(rng) + (frame >= 0 ? minute[size_t(frame) % minute.size()] : 0);
                }
                stream.yield(kr::AudioChunk(std::move(chunk)));
                at += int64_t(chunkFrames);
                delivered_.store(at);
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    void halt() {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        stream_.finish();
    }

    static constexpr int64_t roomFrames = 2 * kr::processingSampleRate;
    const int64_t total_;
    std::atomic<int64_t> delivered_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    kr::AudioChunkStream stream_;
};

// A recognizer that takes twice a window's length (on the fast clock) for each
// window until told to hurry, and hears the tones' seconds as words.
class SlowRecognizer final : public kr::transcription::Transcriber {
public:
    QFuture<void> prepare() override { return kr::readyFuture(); }
    QFuture<void> release() override { return kr::readyFuture(); }
    QFuture<std::vector<TranscriptSpan>> transcribe(std::vector<float> samples,
                                                    std::stop_token) override {
        return worker_.run([this, samples = std::move(samples)] {
            calls_.fetch_add(1);
            if (!hurry_.load()) {
                const double seconds = 2 * double(samples.size()) / kr::processingSampleRate;
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds / speedup));
            }
            std::vector<TranscriptSpan> spans;
            for (const auto& run : kr::bench::toneRuns(samples))
                spans.emplace_back(QStringLiteral("second %1").arg(run.second), run.start, run.end);
            return spans;
        });
    }
    QFuture<std::vector<TranscriptSpan>> transcribe(const QUrl&, std::stop_token) override {
        return kr::readyFuture(std::vector<TranscriptSpan>{});
    }
    QFuture<std::optional<QString>> detectedLanguage() override {
        return kr::readyFuture(std::optional<QString>(QStringLiteral("en")));
    }
    void hurry() { hurry_ = true; }
    int calls() const { return calls_.load(); }

private:
    std::atomic<bool> hurry_{false};
    std::atomic<int> calls_{0};
    kr::SerialExecutor worker_{QStringLiteral("bench.recognizer")};
};

double rssMib() {
    return double(kr::bench::statusKiB("VmRSS")) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString recordings = dir.filePath(QStringLiteral("Recordings"));
    auto defaults = std::make_shared<kr::UserDefaults>();
    // The microphone with voice isolation: the near-field gate is on the road.
    kr::settings::audioSource.store(*defaults, QStringLiteral("microphone"));
    kr::settings::voiceIsolation.store(*defaults, true);
    auto options = kr::bench::coreOptions(dir, defaults, [](auto store) { return store; });

    const int64_t totalFrames = int64_t(recordedMinutes) * 60 * kr::processingSampleRate;
    auto clock = std::make_shared<FastClock>();
    auto recognizer = std::make_shared<SlowRecognizer>();
    PacedSource* source = nullptr;
    options.makeCapture = [&] {
        auto backend = std::make_unique<PacedSource>(totalFrames);
        source = backend.get();
        kr::ui::CaptureViewModel::Environment environment;
        environment.clock = clock;
        environment.makeBackend = [&](kr::AudioSource, bool, bool) {
            auto made = std::make_unique<PacedSource>(totalFrames);
            source = made.get();
            return made;
        };
        // The application's settings: 5 s provisional passes, refines every
        // 15 s, snapshots every 15 s.
        return std::make_unique<kr::ui::CaptureViewModel>(
            std::move(backend), recognizer,
            kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                         .refineSeconds = 15,
                                                         .snapshotInterval = 15,
                                                         .recordingsDirectory = recordings,
                                                         .stallThreshold = 6},
            defaults, std::move(environment));
    };
    kr::ui::AppCore core(std::move(options));
    core.wire();
    kr::ui::CaptureViewModel& capture = core.capture();
    if (!capture.voiceIsolation() || capture.audioSource() != kr::AudioSource::microphone) {
        std::fprintf(stderr, "live_memory: the gate is not on the road\n");
        return 1;
    }

    kr::ui::LivePane::Inputs in;
    in.capture = &capture;
    in.insight = &core.insightLive();
    in.liveTx = core.liveTx();
    in.translation = &core.translation();
    in.engineCoordinator = &core.engineCoordinator();
    in.defaults = defaults;
    in.clock = clock;
    kr::ui::LivePane livePane(std::move(in));
    livePane.resize(1100, 820);
    livePane.show();

    const auto began = kr::bench::Clock::now();
    auto starting = capture.start();
    if (!kr::bench::runUntil([&] { return starting.isReady(); }, 30000) ||
        capture.state() != kr::CaptureState::running) {
        std::fprintf(stderr, "live_memory: the recording did not start\n");
        return 1;
    }
    double rssEarly = -1;
    const bool heardAll = kr::bench::runUntil(
        [&] {
            if (rssEarly < 0 &&
                source->delivered() >= int64_t(earlyMark) * kr::processingSampleRate)
                rssEarly = rssMib();
            return source->isDone();
        },
        int(recordedMinutes * 60 / speedup * 3 * 1000));
    if (!heardAll) {
        std::fprintf(stderr, "live_memory: the source did not deliver the hour in time\n");
        return 1;
    }
    // What the controller still holds reaches the session before the end is read.
    kr::bench::runUntil([] { return false; }, 200);
    const double wallSeconds = kr::bench::secondsSince(began);
    const double rssEnd = rssMib();
    const double backlogEnd = capture.transcriptionBacklogSeconds();
    const auto lagEnd = capture.transcriptLag();

    recognizer->hurry();
    const auto stopped = kr::bench::Clock::now();
    auto stopping = capture.stop();
    if (!kr::bench::runUntil([&] { return stopping.isReady(); }, 240000)) {
        std::fprintf(stderr, "live_memory: the rest was not transcribed within 4 minutes\n");
        return 1;
    }
    const double drainSeconds = kr::bench::secondsSince(stopped);
    const auto path = capture.lastRecordingPath();
    double fileSeconds = 0;
    try {
        if (path)
            fileSeconds = double(kr::WAVFileInfo::read(*path).frames) / kr::processingSampleRate;
    } catch (const std::exception&) {
    }
    const double sourceSeconds = double(totalFrames) / kr::processingSampleRate;
    // Each second's tone ends 0.1 s before the next; the transcript of the last
    // one ends there.
    const double untranscribed = std::max(0.0, fileSeconds - 0.1 - capture.committedThrough());
    const double lost = std::max(0.0, sourceSeconds - fileSeconds) + untranscribed;

    print("rss_mib_at_10min", rssEarly, "MiB");
    print("rss_mib_at_end", rssEnd, "MiB");
    print("rss_growth_mib_per_hour", (rssEnd - rssEarly) / ((sourceSeconds - earlyMark) / 3600.0),
          "MiB/h");
    print("backlog_s_at_end", backlogEnd, "s");
    print("lag_shown_s_at_end",
          lagEnd.kind == kr::session::TranscriptLag::Kind::behind ? lagEnd.seconds : 0, "s");
    print("audio_lost_s", lost, "s");
    print("drain_s", drainSeconds, "s");
    print("wall_s", wallSeconds, "s");
    print("recognizer_calls", recognizer->calls(), "calls");
    print("transcript_characters", double(capture.transcript().size()), "chars");
    return 0;
}
