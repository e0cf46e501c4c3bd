#pragma once

// Shared pieces of the recording-session tests: a session clock whose time the
// test moves, a keep-awake double that records what it was asked, a recorder
// of the model's hooks, a "hearing" for the scripted recognizer that hears
// speech wherever there is sound, and a fixture that builds the model over a
// scripted live backend.

#include "KRTestSupport.h"
#include "ScriptedCaptureBackend.h"
#include "ScriptedTranscriber.h"
#include "capture/CaptureViewModel.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace kr::ui {

// Reaches the model's private state for assertions only.
struct CaptureViewModelTestAccess {
    CaptureViewModel& m;
    std::shared_ptr<CaptureController> controller() const { return m.controller_; }
    kr::session::KeepAwake* keepAwake() const { return m.keepAwake_.get(); }
    bool wakeObserverInstalled() const { return bool(m.wakeConnection_); }
    bool watchdogRunning() const { return m.watchdogTask_.isValid(); }
    double committedThrough() const { return m.committedThrough_; }
    const kr::session::LanguageVotes& votes() const { return m.languageVotes_; }
    double transcribedThrough() const { return m.accumulator_.transcribedThrough(); }
    std::optional<double> importDuration() const { return m.importDuration_; }
    std::optional<double> lastSnapshotAt() const { return m.lastSnapshotAt_; }
    bool isStarting() const { return m.isStarting_; }
    bool runIsGated() const { return m.runIsGated_; }
    bool consumerRunning() const { return m.chunkTask_.isValid() && !m.chunkTask_.isFinished(); }
    // Samples the controller has handed on, each after its write to the file.
    int64_t capturedSamples() const { return m.capturedCount_ ? m.capturedCount_->load() : 0; }
    QCoro::Task<void> applyUpdate(transcription::TranscriptUpdate u) {
        return m.applyUpdate(std::move(u));
    }
    void noteTranscription(bool failing) { m.noteTranscription(failing); }
    void setLastError(std::optional<QString> e) { m.setLastError(std::move(e)); }
    void clearLastError() { m.setLastError(std::nullopt); }
};

} // namespace kr::ui

namespace kr::test {

using namespace std::chrono_literals;

// Monotonic time that moves only when the test says so. Waits and sleeps that
// fall due resume on a later turn of the event loop; a stop request ends them
// the same way. The wall clock follows monotonic time from a fixed date unless
// the test steps it.
class ManualSessionClock final : public kr::session::SessionClock {
public:
    std::chrono::nanoseconds now() const override { return std::chrono::nanoseconds(now_.load()); }
    QFuture<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) override;
    Date wallNow() const override;
    QCoro::Task<void> wait(std::chrono::nanoseconds duration, std::stop_token stop) override;

    // Moves time on; due waits resume in deadline order on later turns.
    void advance(std::chrono::nanoseconds by);
    // The wall clock jumps; monotonic time does not.
    void stepWallClock(double seconds);
    // Waits not yet due (or stopped).
    size_t pendingWaits() const;

    struct Entry {
        std::chrono::nanoseconds deadline{};
        std::function<void()> fire;
        std::atomic<bool> fired{false};
    };
    void add(std::shared_ptr<Entry> entry);
    static void post(const std::shared_ptr<Entry>& entry);

private:
    std::atomic<int64_t> now_{1'000'000'000};
    std::atomic<int64_t> wallStepNs_{0};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

// Runs the event loop for a short real time, so that queued work and work
// handed to other threads (the controller, the transcriber) can settle.
void pump(int ms = 30);
// Moves the clock on in steps, letting the loop settle after each.
void advanceInSteps(ManualSessionClock& clock, std::chrono::nanoseconds total,
                    std::chrono::nanoseconds step = 500ms);

// A keep-awake that only records: its kind, whether it is held, and how often
// it was begun.
class RecordingKeepAwake final : public kr::session::KeepAwake {
public:
    struct Log {
        std::mutex mutex;
        std::vector<Kind> made;
        int begins = 0;
        int ends = 0;
        bool held = false;
        // The system refuses to keep the computer awake.
        bool refused = false;
    };
    RecordingKeepAwake(Kind kind, std::shared_ptr<Log> log) : kind_(kind), log_(std::move(log)) {}
    void begin() override;
    void end() override;
    bool isHeld() const override { return held_; }
    Kind kind() const override { return kind_; }
    bool keepsComputerAwake() const override { return held_ && !refused_; }
    static Factory factory(std::shared_ptr<Log> log);

private:
    Kind kind_;
    std::shared_ptr<Log> log_;
    bool held_ = false;
    bool refused_ = false;
};

// The model's hooks, recorded.
struct HookLog {
    int started = 0;
    std::vector<kr::session::SessionSnapshot> advanced;
    std::vector<double> advancedAt; // the clock's seconds at each snapshot
    std::vector<kr::session::SessionSnapshot> ended;
    // isWrappingUp as the ended hook saw it.
    std::vector<bool> wrappingUpAtEnd;

    void attach(ui::CaptureViewModel& model,
                const std::shared_ptr<kr::session::SessionClock>& clock);
};

// Hears speech wherever 20 ms blocks carry sound: one span per stretch of
// voiced blocks, stretches less than `gapSeconds` apart joined, each worded by
// its position and loudness so that neighbouring spans differ. Reports
// `language`.
ScriptedTranscriber::Hearing soundHearing(QString language = QStringLiteral("en"),
                                          double gapSeconds = 0.3);

// Speech-like sound (a tone with an on/off rhythm) and silence, 16 kHz.
std::vector<float> tone(double seconds, float amplitude = 0.2f);
std::vector<float> silence(double seconds);

// Frames and format of a WAV file, read with soxi.
struct SoxInfo {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    int64_t samples = 0;
};
SoxInfo soxi(const QString& path);

// The model over a scripted live backend and recognizer, a manual clock, an
// in-memory settings store, a private recordings folder, a recording
// keep-awake and a wake monitor the test drives. Further backends (after a
// rebuild) are scripted too and listed in `backends`.
class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the model (once the test has adjusted the settings store).
    ui::CaptureViewModel& make(double stallThreshold = 6, double snapshotInterval = 15);
    // The speech model's lookup that make() gives the model (none: the
    // plain message when it does not load).
    std::optional<ModelFolders::Lookup> speechModel;

    // Starts a live recording and lets the consumer load the model.
    void startLive();
    void stopAndWait();
    // The backend of the current controller.
    ScriptedCaptureBackend& backend() { return *backends.back(); }
    // Delivers samples and waits until the controller has taken them.
    void deliver(const std::vector<float>& samples);
    std::vector<QString> recordings() const;

    QTemporaryDir dir;
    QString recordingsDir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    std::shared_ptr<ScriptedTranscriber> transcriber = std::make_shared<ScriptedTranscriber>();
    std::shared_ptr<RecordingKeepAwake::Log> awake = std::make_shared<RecordingKeepAwake::Log>();
    std::shared_ptr<kr::session::WakeMonitor> wake = std::make_shared<kr::session::WakeMonitor>();
    std::vector<ScriptedCaptureBackend*> backends;
    struct BackendRequest {
        AudioSource source;
        bool voiceIsolation;
    };
    std::vector<BackendRequest> backendRequests;
    HookLog hooks;
    std::unique_ptr<ui::CaptureViewModel> model;
};

} // namespace kr::test
