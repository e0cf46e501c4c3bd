/*
 * Supplies the one clock that sessions share, with a coroutine wait that a stop token can cut
 * short. Readings and future-based sleeps go on to CaptureClock's system clock, wall time comes
 * from Date, and wait() suspends on TimerWait. There both the timeout and a stop request lead to
 * resume(), which lets only the first of them continue the coroutine. The awaiting thread must run
 * a Qt event loop, as that delivers both.
 */
#include "KRSession/SessionClock.h"

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>

namespace kr::session {

namespace {

// Suspends until a single-shot timer on the awaiting thread fires, or until a
// stop request, whichever comes first. The stop request may arrive on any
// thread; it only posts the resumption to the timer's thread.
class TimerWait {
public:
    TimerWait(std::chrono::nanoseconds duration, std::stop_token stop)
        : duration_(duration), stop_(std::move(stop)) {}

    bool await_ready() const { return duration_.count() <= 0 || stop_.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle) {
        auto shared = shared_;
        shared->handle = handle;
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        shared->timer = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [shared] { resume(shared); });
        // Rounded up so the wait is not cut short: 1.2 ms becomes 2 ms, and 0.4 ms becomes 1
        // rather than 0.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration_);
        timer->start(ms);
        // A stop requested since await_ready() runs this callback right here in the constructor;
        // the queued call keeps the coroutine from being resumed inside its own suspension.
        onStop_ = std::make_unique<std::stop_callback<std::function<void()>>>(stop_, [shared] {
            if (shared->timer)
                QMetaObject::invokeMethod(
                    shared->timer.data(), [shared] { resume(shared); }, Qt::QueuedConnection);
        });
    }

    // Returns nothing, so a caller that must tell a timeout from a stop has to ask its token.
    void await_resume() const {}

private:
    struct Shared {
        std::coroutine_handle<> handle;
        QPointer<QTimer> timer;
        std::atomic<bool> resumed{false};
    };

    static void resume(const std::shared_ptr<Shared>& shared) {
        if (shared->resumed.exchange(true))
            return;
        if (shared->timer) {
            shared->timer->stop();
            // Deleted later because this may be running inside the timer's own timeout signal.
            shared->timer->deleteLater();
        }
        // Last, since the resumed coroutine may destroy the TimerWait; the callers' lambdas keep
        // the shared state alive.
        shared->handle.resume();
    }

    std::chrono::nanoseconds duration_;
    std::stop_token stop_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop_;
};

class SystemSessionClock final : public SessionClock {
public:
    std::chrono::nanoseconds now() const override { return CaptureClock::system()->now(); }
    QFuture<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) override {
        return CaptureClock::system()->sleep(duration, std::move(stop));
    }
    Date wallNow() const override { return Date::now(); }
    QCoro::Task<void> wait(std::chrono::nanoseconds duration, std::stop_token stop) override {
        co_await TimerWait(duration, std::move(stop));
    }
};

} // namespace

std::shared_ptr<SessionClock> SessionClock::system() {
    static const auto clock = std::make_shared<SystemSessionClock>();
    return clock;
}

} // namespace kr::session
