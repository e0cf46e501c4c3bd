#pragma once

#include <QFuture>
#include <chrono>
#include <memory>
#include <stop_token>

namespace kr {

// The monotonic clock and the sleeps of the capture controller (restart pauses,
// time since the last chunk). Tests inject a clock whose time they move.
class CaptureClock {
public:
    virtual ~CaptureClock();
    virtual std::chrono::nanoseconds now() const = 0;
    // Completes after `duration`, or early once `stop` asks to stop.
    virtual QFuture<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) = 0;

    // The steady clock of the process.
    static std::shared_ptr<CaptureClock> system();
};

} // namespace kr
