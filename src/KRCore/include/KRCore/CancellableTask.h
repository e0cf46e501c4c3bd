#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <coroutine>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <variant>
#include <vector>

namespace kr {

// A piece of GUI-thread work that others can ask to stop and wait for: work is
// kept as one of these (the engine coordinator's refine and title work, a
// briefing draft) so that whoever started it, or anyone holding a copy, can
// cancel it and await its end. Copies share one task.
//
// The operation receives the stop token and decides itself where it notices a
// stop. It starts on the next turn of the event loop, never inside start(), so
// the caller can record the task before any of its work runs; a task cancelled
// before that still runs its operation, which then sees the stop at once.
//
// An operation that throws ends the task with a default result.
template <typename T>
class CancellableTask {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    using Operation = std::function<QCoro::Task<T>(std::stop_token)>;

    CancellableTask() = default;

    static CancellableTask start(Operation operation) {
        CancellableTask task;
        task.state_ = std::make_shared<State>();
        auto state = task.state_;
        auto begin = [state, op = std::move(operation)]() mutable { run(state, std::move(op)); };
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(begin), Qt::QueuedConnection);
        else
            begin();
        return task;
    }

    bool isValid() const { return state_ != nullptr; }
    void cancel() const {
        if (state_)
            state_->stop.request_stop();
    }
    bool isCancelled() const { return state_ && state_->stop.stop_requested(); }
    bool isFinished() const { return !state_ || state_->finished; }

    // Waits for the end (co_await task.result()); the operation's result, or a
    // default one when it threw. An empty task has already ended.
    auto result() const { return EndAwaiter{state_}; }

    friend bool operator==(const CancellableTask& a, const CancellableTask& b) {
        return a.state_ == b.state_;
    }

private:
    struct State {
        std::stop_source stop;
        bool finished = false;
        Stored value{};
        std::vector<std::coroutine_handle<>> waiters;
    };

    // A plain awaiter rather than a coroutine: nothing to copy into a frame.
    struct EndAwaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return !state || state->finished; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        T await_resume() const {
            if constexpr (!std::is_void_v<T>)
                return state ? state->value : T{};
        }
    };

    static QCoro::Task<void> run(std::shared_ptr<State> state, Operation op) {
        try {
            if constexpr (std::is_void_v<T>)
                co_await op(state->stop.get_token());
            else
                state->value = co_await op(state->stop.get_token());
        } catch (...) {
            state->value = Stored{};
        }
        state->finished = true;
        // Waiters resume on a later turn of the loop, not inside this frame.
        for (auto h : std::exchange(state->waiters, {})) {
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [h] { h.resume(); }, Qt::QueuedConnection);
            else
                h.resume();
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace kr
