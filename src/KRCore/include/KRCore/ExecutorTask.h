#pragma once

// A small coroutine type for actor methods that suspend. A task starts at once,
// on the calling thread, which must be a job of the actor's executor; every
// await below resumes it as a new job of that executor (resumeOn), so the
// actor's state stays touched from its executor only and other jobs (incoming
// chunks, other calls) run while the task waits.
//
//     ExecutorTask<void> pause() {            // runs on executor_
//         co_await resumeOn(executor_, backend->pause());
//         state_ = paused;                    // on executor_ again
//     }
//
// QCoro's awaiters resume through the event loop of the awaiting thread; an
// executor's thread runs none, so a task resumes as a job instead.

#include "KRCore/Futures.h"
#include "KRCore/SerialExecutor.h"

#include <QFuture>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace kr {

template <typename T = void>
class ExecutorTask;

namespace detail {

struct ExecutorTaskPromiseBase {
    std::coroutine_handle<> continuation;
    bool detached = false;
    std::exception_ptr error;

    std::suspend_never initial_suspend() noexcept { return {}; }
    struct Final {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& p = h.promise();
            if (p.continuation)
                return p.continuation;
            if (p.detached)
                h.destroy();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
};

template <typename T>
struct ExecutorTaskPromise : ExecutorTaskPromiseBase {
    std::optional<T> value;
    ExecutorTask<T> get_return_object();
    void return_value(T v) { value = std::move(v); }
    T take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct ExecutorTaskPromise<void> : ExecutorTaskPromiseBase {
    ExecutorTask<void> get_return_object();
    void return_void() {}
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

} // namespace detail

template <typename T>
class [[nodiscard]] ExecutorTask {
public:
    using promise_type = detail::ExecutorTaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit ExecutorTask(Handle h) : h_(h) {}
    ExecutorTask(ExecutorTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    ExecutorTask& operator=(ExecutorTask&&) = delete;
    // Dropping an unfinished task lets it run to its end on its own.
    ~ExecutorTask() {
        if (!h_)
            return;
        if (h_.done())
            h_.destroy();
        else
            h_.promise().detached = true;
    }

    // Awaited from another task of the same executor: the awaiting task goes on
    // where this one ends, without a hop.
    bool await_ready() const noexcept { return h_.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept {
        h_.promise().continuation = awaiting;
    }
    T await_resume() { return h_.promise().take(); }

private:
    Handle h_;
};

namespace detail {
template <typename T>
ExecutorTask<T> ExecutorTaskPromise<T>::get_return_object() {
    return ExecutorTask<T>(std::coroutine_handle<ExecutorTaskPromise<T>>::from_promise(*this));
}
inline ExecutorTask<void> ExecutorTaskPromise<void>::get_return_object() {
    return ExecutorTask<void>(
        std::coroutine_handle<ExecutorTaskPromise<void>>::from_promise(*this));
}
} // namespace detail

// Lets a started task run to its end on its own. What it throws is dropped, so
// a detached task catches what it must report.
template <typename T>
void detach(ExecutorTask<T>&& task) {
    ExecutorTask<T> dropped(std::move(task));
}

// Awaits a future that may complete on any thread and resumes the awaiting task
// as a job of `executor`. The result, or the exception as thrown, comes out of
// the co_await (waitForResult: an abandoned future is a CancellationError).
template <typename T>
struct FutureAwaiter {
    SerialExecutor* executor;
    QFuture<T> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> h) {
        future.then([ex = executor, h](QFuture<T>) { ex->run([h] { h.resume(); }); });
    }
    T await_resume() { return waitForResult(future); }
};

template <typename T>
FutureAwaiter<T> resumeOn(SerialExecutor& executor, QFuture<T> future) {
    return FutureAwaiter<T>{&executor, std::move(future)};
}

} // namespace kr
