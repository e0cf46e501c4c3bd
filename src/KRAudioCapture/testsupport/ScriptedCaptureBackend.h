#pragma once

#include <KRAudioCapture/CaptureBackend.h>
#include <KRAudioCapture/CaptureClock.h>
#include <QPromise>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace kr::test {

// A capture backend driven by the test: it hands out a fresh chunk stream per
// successful start, lets the test deliver chunks into the current run and emit
// unrequested stops, can fail starts on a script, and can hold a start until
// the test lets it finish.
class ScriptedCaptureBackend final : public CaptureBackend {
public:
    // Decides each start by its 1-based number: null to succeed, else the error.
    using StartScript = std::function<std::exception_ptr(int startNumber)>;

    ScriptedCaptureBackend();

    QFuture<AudioChunkStream> start() override;
    QFuture<void> pause() override;
    QFuture<void> resume() override;
    QFuture<void> stop() override;
    CaptureBackendEventStream events() override { return events_; }

    void setStartScript(StartScript script);
    // While held, start() stays pending until releaseHeldStarts().
    void holdStarts(bool hold);
    void releaseHeldStarts();
    int heldStartCount() const;

    // Yields into the current run's stream; false when no run is open.
    bool deliver(AudioChunk chunk);
    bool deliver(std::vector<float> samples) { return deliver(AudioChunk(std::move(samples))); }
    // Ends the current run's stream with an error, as a failing source would
    // (or, given none, plainly, as a file at its end).
    void failStream(std::exception_ptr error);
    void emitStopped(std::optional<std::string> reason = std::nullopt) {
        events_.yield(CaptureBackendEvent::stopped(std::move(reason)));
    }

    int startCalls() const { return startCalls_; }
    int stopCalls() const { return stopCalls_; }
    int pauseCalls() const { return pauseCalls_; }
    int resumeCalls() const { return resumeCalls_; }

private:
    mutable std::mutex mutex_;
    StartScript script_;
    bool hold_ = false;
    std::vector<std::shared_ptr<QPromise<AudioChunkStream>>> held_;
    std::optional<AudioChunkStream> current_;
    CaptureBackendEventStream events_;
    std::atomic<int> startCalls_{0};
    std::atomic<int> stopCalls_{0};
    std::atomic<int> pauseCalls_{0};
    std::atomic<int> resumeCalls_{0};
};

// A monotonic clock that moves only when told to, or by the length of each
// sleep, which completes at once. It records the sleeps it was asked for.
// After holdSleepsFrom(n), the n-th sleep and later ones stay pending until
// their stop token asks to stop: a wait that goes on until something ends it.
class ManualClock final : public CaptureClock {
public:
    ManualClock();
    ~ManualClock() override;
    std::chrono::nanoseconds now() const override { return std::chrono::nanoseconds(now_.load()); }
    QFuture<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) override;
    void advance(std::chrono::nanoseconds by) { now_ += by.count(); }
    std::vector<std::chrono::nanoseconds> sleeps() const;
    void holdSleepsFrom(size_t number);
    // Sleeps pending now (held and not yet stopped).
    size_t heldSleepCount() const;

private:
    struct Held;
    std::atomic<int64_t> now_{1'000'000'000};
    mutable std::mutex mutex_;
    std::vector<std::chrono::nanoseconds> sleeps_;
    size_t holdFrom_ = 0;
    std::vector<std::shared_ptr<Held>> held_;
};

} // namespace kr::test
