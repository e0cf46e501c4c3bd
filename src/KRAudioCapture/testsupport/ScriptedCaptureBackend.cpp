/*
 * Test doubles for audio capture: a backend whose starts and chunks the test controls, and a clock
 * that needs no real waiting. A successful start makes its stream the current one, on which
 * delivering, failing and stopping then act. Starts and sleeps can be left pending as unfinished
 * promises, kept in lists under each class's mutex until a release, a stop request or the clock's
 * destruction finishes them.
 */
#include "ScriptedCaptureBackend.h"

#include <KRCore/Futures.h>
#include <optional>
#include <stop_token>

namespace kr::test {

ScriptedCaptureBackend::ScriptedCaptureBackend() = default;

QFuture<AudioChunkStream> ScriptedCaptureBackend::start() {
    const int number = ++startCalls_;
    std::lock_guard lock(mutex_);
    if (script_) {
        // The script runs with the mutex held, so it must not call methods that lock it. On an
        // error current_ keeps the previous run's stream.
        if (auto error = script_(number))
            return failedFuture<AudioChunkStream>(error);
    }
    AudioChunkStream stream;
    // Set even for a held start, so chunks can be delivered before its release.
    current_ = stream;
    if (hold_) {
        auto promise = std::make_shared<QPromise<AudioChunkStream>>();
        promise->start();
        promise->addResult(stream);
        held_.push_back(promise);
        return promise->future();
    }
    return readyFuture(stream);
}

QFuture<void> ScriptedCaptureBackend::pause() {
    ++pauseCalls_;
    return readyFuture();
}

QFuture<void> ScriptedCaptureBackend::resume() {
    ++resumeCalls_;
    return readyFuture();
}

QFuture<void> ScriptedCaptureBackend::stop() {
    ++stopCalls_;
    std::lock_guard lock(mutex_);
    if (current_)
        current_->finish();
    return readyFuture();
}

void ScriptedCaptureBackend::setStartScript(StartScript script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

void ScriptedCaptureBackend::holdStarts(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

void ScriptedCaptureBackend::releaseHeldStarts() {
    std::vector<std::shared_ptr<QPromise<AudioChunkStream>>> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    // Finishing may run continuations that call start() or stop(), which lock the mutex, so the
    // lock is gone by now.
    for (auto& p : held)
        p->finish();
}

int ScriptedCaptureBackend::heldStartCount() const {
    std::lock_guard lock(mutex_);
    return int(held_.size());
}

bool ScriptedCaptureBackend::deliver(AudioChunk chunk) {
    std::lock_guard lock(mutex_);
    return current_ && current_->yield(std::move(chunk));
}

void ScriptedCaptureBackend::failStream(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (current_)
        current_->finish(std::move(error));
}

struct ManualClock::Held {
    QPromise<void> promise;
    std::atomic<bool> done{false};
    // Declared last and so destroyed first: its destructor waits for a callback running on another
    // thread before the promise and flag go.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    void finish() {
        if (!done.exchange(true))
            promise.finish();
    }
};

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() {
    std::lock_guard lock(mutex_);
    for (const auto& held : held_)
        held->finish();
}

QFuture<void> ManualClock::sleep(std::chrono::nanoseconds duration, std::stop_token stop) {
    std::shared_ptr<Held> held;
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
        // This sleep is already counted: after holdSleepsFrom(2) the first advances the clock and
        // the second is held. Zero holds none.
        if (holdFrom_ > 0 && sleeps_.size() >= holdFrom_) {
            held = std::make_shared<Held>();
            held->promise.start();
            held_.push_back(held);
        }
    }
    if (!held) {
        now_ += duration.count();
        return readyFuture();
    }
    QFuture<void> future = held->promise.future();
    // Runs at once when the stop was asked for already.
    held->onStop.emplace(std::move(stop),
                         std::function<void()>([raw = held.get()] { raw->finish(); }));
    return future;
}

void ManualClock::holdSleepsFrom(size_t number) {
    std::lock_guard lock(mutex_);
    holdFrom_ = number;
}

size_t ManualClock::heldSleepCount() const {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    // Finished sleeps stay in held_, so the flag tells which are pending.
    for (const auto& held : held_)
        count += held->done ? 0 : 1;
    return count;
}

std::vector<std::chrono::nanoseconds> ManualClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

} // namespace kr::test
