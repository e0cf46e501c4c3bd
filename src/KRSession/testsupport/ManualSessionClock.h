#pragma once

// A session clock whose time the test moves, and the loop helpers that go
// with it.
#include "KRSession/SessionClock.h"

#include <QFuture>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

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
        // Ends a sleep early when its stop token asks to stop.
        std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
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

} // namespace kr::test
