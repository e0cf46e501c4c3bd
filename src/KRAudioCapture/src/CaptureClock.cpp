/*
 * Supplies steady time and a cancellable sleep, through one stateless clock that all callers of
 * system() share.
 */
#include "KRAudioCapture/CaptureClock.h"

#include <QPromise>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

namespace kr {

CaptureClock::~CaptureClock() = default;

namespace {

class SteadyClock final : public CaptureClock {
public:
    std::chrono::nanoseconds now() const override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }

    QFuture<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) override {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        // Each sleep holds a thread of the global pool until it ends, so a full pool delays its
        // start.
        QThreadPool::globalInstance()->start([promise, duration, stop] {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            // The predicate stays false, so a spurious wake-up cannot end the wait; only the
            // duration or a stop request does.
            cv.wait_for(lock, stop, duration, [] { return false; });
            promise->finish();
        });
        return future;
    }
};

} // namespace

std::shared_ptr<CaptureClock> CaptureClock::system() {
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace kr
