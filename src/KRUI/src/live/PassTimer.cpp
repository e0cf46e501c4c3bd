/*
 * Runs each shot as a coroutine that sleeps on the session clock and then checks, by generation
 * number, that it is still the current one before it signals.
 */
#include "live/PassTimer.h"

#include <KRSession/SessionClock.h>
#include <algorithm>

namespace kr::ui {

PassTimer::PassTimer(std::shared_ptr<session::SessionClock> clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : session::SessionClock::system()) {}

PassTimer::~PassTimer() {
    task_.cancel();
}

void PassTimer::start(std::chrono::nanoseconds delay) {
    stop();
    // The deadline is taken now, not when the shot's task first runs, so the
    // interval counts from the moment the timer was armed.
    const auto due = clock_->now() + std::max(delay, std::chrono::nanoseconds(0));
    const quint64 generation = ++generation_;
    QPointer<PassTimer> self(this);
    auto clock = clock_;
    task_ = CancellableTask<void>::start([self, clock, due, generation](std::stop_token stop) {
        return shot(self, clock, due, generation, std::move(stop));
    });
}

void PassTimer::stop() {
    ++generation_;
    task_.cancel();
    task_ = {};
}

QCoro::Task<void> PassTimer::shot(QPointer<PassTimer> self,
                                  std::shared_ptr<session::SessionClock> clock,
                                  std::chrono::nanoseconds due, quint64 generation,
                                  std::stop_token stop) {
    const auto left = std::max(due - clock->now(), std::chrono::nanoseconds(0));
    auto waiting = clock->wait(left, stop);
    co_await waiting;
    // The timer may have been destroyed, stopped or restarted during the wait; self is tested
    // first because generation_ can't be read through a null pointer.
    if (stop.stop_requested() || !self || self->generation_ != generation)
        co_return;
    // Cleared before the signal so that a slot sees isActive() false and can call start() without
    // its new task being wiped here.
    self->task_ = {};
    emit self->timeout();
}

} // namespace kr::ui
