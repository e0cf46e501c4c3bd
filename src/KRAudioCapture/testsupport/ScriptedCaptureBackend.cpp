#include "ScriptedCaptureBackend.h"

#include <KRCore/Futures.h>

namespace kr::test {

ScriptedCaptureBackend::ScriptedCaptureBackend() = default;

QFuture<AudioChunkStream> ScriptedCaptureBackend::start() {
    const int number = ++startCalls_;
    std::lock_guard lock(mutex_);
    if (script_) {
        if (auto error = script_(number))
            return failedFuture<AudioChunkStream>(error);
    }
    AudioChunkStream stream;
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

QFuture<void> ManualClock::sleep(std::chrono::nanoseconds duration, std::stop_token) {
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
    }
    now_ += duration.count();
    return readyFuture();
}

std::vector<std::chrono::nanoseconds> ManualClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

} // namespace kr::test
