#pragma once

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace kr {

// Why a queue ended, as its on-termination callback learns it.
enum class QueueTermination { finished, cancelled };

// An unbounded, thread-safe queue whose consumer awaits the next element.
// Producers (platform audio threads among them) only ever push: yield() never
// blocks and never waits for the consumer. finish() ends the stream, optionally
// with an error that the consumer receives after the buffered elements. A
// consumer that stops reading calls cancel(); the on-termination callback then
// runs once, so the producer can release what it holds.
//
// Consumers on a thread with an event loop write `co_await queue.next()` inside a
// coroutine; the coroutine resumes on the thread it suspended on. Consumers on a
// plain worker thread call waitNext().
template <typename T>
class AsyncQueue {
    struct State;

public:
    using OnTermination = std::function<void(QueueTermination)>;

    AsyncQueue() : state_(std::make_shared<State>()) {}

    // Runs once, on whichever thread ends the queue (finish or cancel).
    void setOnTermination(OnTermination callback) {
        std::lock_guard lock(state_->mutex);
        state_->onTermination = std::move(callback);
    }

    // Appends an element. Returns false (and drops it) when the queue has ended.
    bool yield(T value) const {
        std::unique_lock lock(state_->mutex);
        if (state_->ended)
            return false;
        state_->buffer.push_back(std::move(value));
        wakeLocked(lock);
        return true;
    }

    void finish() const { end(QueueTermination::finished, nullptr); }
    void finish(std::exception_ptr error) const {
        end(QueueTermination::finished, std::move(error));
    }
    // The consumer's way out: buffered elements are dropped.
    void cancel() const { end(QueueTermination::cancelled, nullptr); }

    bool isEnded() const {
        std::lock_guard lock(state_->mutex);
        return state_->ended;
    }
    size_t bufferedCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->buffer.size();
    }

    class NextAwaiter {
    public:
        explicit NextAwaiter(std::shared_ptr<State> s) : state_(std::move(s)) {}
        bool await_ready() {
            std::lock_guard lock(state_->mutex);
            return !state_->buffer.empty() || state_->ended;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            std::lock_guard lock(state_->mutex);
            if (!state_->buffer.empty() || state_->ended)
                return false;
            // The waker lives on the consumer's thread, so resumption is posted
            // there whatever thread the producer runs on.
            auto* waker = new QObject();
            state_->waiter = h;
            state_->waker = waker;
            return true;
        }
        std::optional<T> await_resume() { return takeFrom(*state_); }

    private:
        std::shared_ptr<State> state_;
    };

    // Awaits the next element; absent at the end of the stream. Rethrows the error
    // the producer finished with, after every buffered element was taken.
    NextAwaiter next() const { return NextAwaiter(state_); }

    // Blocking form for consumers without an event loop. Returns absent at the end
    // of the stream or when the token asks to stop.
    std::optional<T> waitNext(std::stop_token stop = {}) const {
        // Registered before the lock is taken: a token that already asks to stop
        // runs the callback right here, and the callback takes the lock itself.
        std::stop_callback onStop(stop, [s = state_] {
            std::lock_guard l(s->mutex);
            s->cv.notify_all();
        });
        std::unique_lock lock(state_->mutex);
        state_->cv.wait(lock, [&] {
            return !state_->buffer.empty() || state_->ended || stop.stop_requested();
        });
        if (state_->buffer.empty() && !state_->ended)
            return std::nullopt;
        lock.unlock();
        return takeFrom(*state_);
    }

    // Takes an element if one is buffered, without waiting.
    std::optional<T> tryNext() const {
        std::lock_guard lock(state_->mutex);
        if (state_->buffer.empty())
            return std::nullopt;
        T v = std::move(state_->buffer.front());
        state_->buffer.pop_front();
        return v;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<T> buffer;
        bool ended = false;
        std::exception_ptr error;
        OnTermination onTermination;
        std::coroutine_handle<> waiter;
        QObject* waker = nullptr;
    };

    static std::optional<T> takeFrom(State& s) {
        std::lock_guard lock(s.mutex);
        if (!s.buffer.empty()) {
            T v = std::move(s.buffer.front());
            s.buffer.pop_front();
            return v;
        }
        if (s.error) {
            auto e = std::exchange(s.error, nullptr);
            std::rethrow_exception(e);
        }
        return std::nullopt;
    }

    void wakeLocked(std::unique_lock<std::mutex>&) const {
        state_->cv.notify_all();
        if (state_->waiter) {
            auto h = std::exchange(state_->waiter, {});
            QObject* waker = std::exchange(state_->waker, nullptr);
            QMetaObject::invokeMethod(
                waker,
                [h, waker] {
                    waker->deleteLater();
                    h.resume();
                },
                Qt::QueuedConnection);
        }
    }

    void end(QueueTermination how, std::exception_ptr error) const {
        OnTermination callback;
        {
            std::unique_lock lock(state_->mutex);
            if (state_->ended)
                return;
            state_->ended = true;
            state_->error = std::move(error);
            if (how == QueueTermination::cancelled)
                state_->buffer.clear();
            callback = std::move(state_->onTermination);
            state_->onTermination = nullptr;
            wakeLocked(lock);
        }
        if (callback)
            callback(how);
    }

    std::shared_ptr<State> state_;
};

} // namespace kr
