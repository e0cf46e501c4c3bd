#include "ManualSessionClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>
#include <algorithm>

namespace kr::test {

namespace {

// Built with a constructor, never as a braced aggregate: g++ 12 destroys the
// members of an aggregate temporary in a co_await expression twice.
struct ManualWait {
    ManualWait(ManualSessionClock* clock, std::chrono::nanoseconds deadline, std::stop_token stop)
        : clock(clock), deadline(deadline), stop(std::move(stop)) {}

    ManualSessionClock* clock;
    std::chrono::nanoseconds deadline;
    std::stop_token stop;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;

    bool await_ready() const { return stop.stop_requested() || clock->now() >= deadline; }
    void await_suspend(std::coroutine_handle<> h) {
        auto entry = std::make_shared<ManualSessionClock::Entry>();
        entry->deadline = deadline;
        entry->fire = [h] { h.resume(); };
        clock->add(entry);
        onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
            stop, [entry] { ManualSessionClock::post(entry); });
    }
    void await_resume() const {}
};

} // namespace

void ManualSessionClock::post(const std::shared_ptr<Entry>& entry) {
    if (entry->fired.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [entry] { entry->fire(); }, Qt::QueuedConnection);
}

void ManualSessionClock::add(std::shared_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

QFuture<void> ManualSessionClock::sleep(std::chrono::nanoseconds duration, std::stop_token stop) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    if (duration.count() <= 0 || stop.stop_requested()) {
        promise->finish();
        return future;
    }
    auto entry = std::make_shared<Entry>();
    entry->deadline = now() + duration;
    // Completed where it falls due; the controller waits on its own thread.
    entry->fire = [promise] { promise->finish(); };
    add(entry);
    // Holds the entry weakly: the entry owns the callback.
    entry->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
        std::move(stop), std::function<void()>([weak = std::weak_ptr<Entry>(entry)] {
            if (auto e = weak.lock())
                post(e);
        }));
    return future;
}

Date ManualSessionClock::wallNow() const {
    // 2026-01-05 09:00:00 UTC at the clock's start.
    const double base = Date::fromUnixSeconds(1767603600).secondsSinceReference;
    return Date{base + double(now_.load() - 1'000'000'000) / 1e9 + double(wallStepNs_) / 1e9};
}

QCoro::Task<void> ManualSessionClock::wait(std::chrono::nanoseconds duration,
                                           std::stop_token stop) {
    co_await ManualWait(this, now() + duration, stop);
}

void ManualSessionClock::advance(std::chrono::nanoseconds by) {
    now_ += by.count();
    std::vector<std::shared_ptr<Entry>> due;
    {
        std::lock_guard lock(mutex_);
        const auto t = now();
        auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                        [t](const auto& e) { return e->deadline > t; });
        due.assign(it, entries_.end());
        entries_.erase(it, entries_.end());
        std::erase_if(entries_, [](const auto& e) { return e->fired.load(); });
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
    for (const auto& e : due)
        post(e);
}

void ManualSessionClock::stepWallClock(double seconds) {
    wallStepNs_ += int64_t(seconds * 1e9);
}

size_t ManualSessionClock::pendingWaits() const {
    std::lock_guard lock(mutex_);
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [](const auto& e) { return !e->fired.load(); }));
}

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

void advanceInSteps(ManualSessionClock& clock, std::chrono::nanoseconds total,
                    std::chrono::nanoseconds step) {
    while (total.count() > 0) {
        const auto by = std::min(step, total);
        clock.advance(by);
        total -= by;
        pump(5);
    }
}

} // namespace kr::test
