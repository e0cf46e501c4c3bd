#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kr::ui {

// The player's waits: the position poll while playing, the hover delay of the
// position bar, the release of a list button's press disc, the watch over a
// chosen output device. Each wait runs its action once on the GUI thread after
// its delay, unless its handle was dropped first; tests inject timers whose
// time they move.
class PlayerTimers {
public:
    class Pending {
    public:
        virtual ~Pending();
    };

    virtual ~PlayerTimers();

    // Dropping the handle cancels the wait; an action whose handle is gone
    // never runs.
    [[nodiscard]] virtual std::unique_ptr<Pending> after(std::chrono::milliseconds delay,
                                                         std::function<void()> action) = 0;

    // Timers of the GUI thread's event loop.
    static std::shared_ptr<PlayerTimers> system();
};

} // namespace kr::ui
