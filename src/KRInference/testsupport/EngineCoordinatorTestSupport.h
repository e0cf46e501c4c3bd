#pragma once

#include "KRCore/AsyncQueue.h"
#include "KRTestSupport.h"

#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace kr::test {

// A coroutine left running on the event loop, with its outcome once it ends.
template <typename T>
struct Launched {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
std::shared_ptr<Launched<T>> launch(QCoro::Task<T> task) {
    auto state = std::make_shared<Launched<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Launched<T>> s) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                s->value.emplace();
            } else {
                s->value.emplace(co_await std::move(t));
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    }(std::move(task), state);
    return state;
}

// Lets queued work run until it settles; the limit only guards against a hang.
inline void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A door a test opens to let a waiting coroutine go on.
struct Gate {
    AsyncQueue<int> queue;
    void open() const { queue.yield(1); }
    QCoro::Task<void> wait() const { return waitOn(queue); }

private:
    static QCoro::Task<void> waitOn(AsyncQueue<int> q) { co_await q.next(); }
};

} // namespace kr::test
