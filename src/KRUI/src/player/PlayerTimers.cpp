#include "player/PlayerTimers.h"

#include <QTimer>

namespace kr::ui {

PlayerTimers::Pending::~Pending() = default;
PlayerTimers::~PlayerTimers() = default;

namespace {

class TimerWait final : public PlayerTimers::Pending {
public:
    TimerWait(std::chrono::milliseconds delay, std::function<void()> action) {
        // The wait belongs to the context object: deleting it cancels the
        // timer, even from inside the action, which the timer owns and keeps
        // alive for the call.
        QTimer::singleShot(delay, &context_, std::move(action));
    }

private:
    QObject context_;
};

class EventLoopTimers final : public PlayerTimers {
public:
    std::unique_ptr<Pending> after(std::chrono::milliseconds delay,
                                   std::function<void()> action) override {
        return std::make_unique<TimerWait>(delay, std::move(action));
    }
};

} // namespace

std::shared_ptr<PlayerTimers> PlayerTimers::system() {
    static const auto timers = std::make_shared<EventLoopTimers>();
    return timers;
}

} // namespace kr::ui
