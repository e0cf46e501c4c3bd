#pragma once

// A small coroutine type for actor methods that suspend. A task starts at once
// and is resumed only on its actor's executor (every awaiter below posts its
// resumption there), so a task and its awaiter never run concurrently.

#include <KRCore/Cancellation.h>
#include <KRCore/SerialExecutor.h>
#include <QException>
#include <QFuture>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace kr::detail {

template <typename T>
class ExecutorTask;

struct TaskPromiseBase {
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
struct TaskPromise : TaskPromiseBase {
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
struct TaskPromise<void> : TaskPromiseBase {
    ExecutorTask<void> get_return_object();
    void return_void() {}
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

template <typename T = void>
class [[nodiscard]] ExecutorTask {
public:
    using promise_type = TaskPromise<T>;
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

    bool await_ready() const noexcept { return h_.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept {
        h_.promise().continuation = awaiting;
    }
    T await_resume() { return h_.promise().take(); }

private:
    Handle h_;
};

template <typename T>
ExecutorTask<T> TaskPromise<T>::get_return_object() {
    return ExecutorTask<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline ExecutorTask<void> TaskPromise<void>::get_return_object() {
    return ExecutorTask<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// Lets a started task run to its end on its own.
template <typename T>
void detach(ExecutorTask<T>&& task) {
    ExecutorTask<T> dropped(std::move(task));
}

// The future's value, or its error as thrown originally (a QUnhandledException
// that wraps another exception is unwrapped).
template <typename T>
T futureResult(QFuture<T>& f) {
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) {
            // A promise dropped without a result leaves a cancelled future.
            if (f.resultCount() == 0)
                throw CancellationError();
            return f.result();
        }
    } catch (const QUnhandledException& e) {
        if (e.exception())
            std::rethrow_exception(e.exception());
        throw;
    }
}

// Awaits a future that may complete on any thread; resumes on `executor`.
template <typename T>
struct FutureAwaiter {
    SerialExecutor* executor;
    QFuture<T> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> h) {
        future.then([ex = executor, h](QFuture<T>) { ex->run([h] { h.resume(); }); });
    }
    T await_resume() { return futureResult(future); }
};

template <typename T>
FutureAwaiter<T> on(SerialExecutor& executor, QFuture<T> future) {
    return FutureAwaiter<T>{&executor, std::move(future)};
}

} // namespace kr::detail
