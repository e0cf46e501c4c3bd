#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace kr::test {

// Runs a coroutine to its end on the current thread's event loop and returns
// its result, rethrowing the exception it ended with. (Waiting on a task that
// throws directly never returns: the exception is lost in the waiting loop.)
// Works for results that are not default-constructible.
template <typename T>
T awaitTask(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e,
                          std::optional<T>& out) -> QCoro::Task<void> {
            try {
                out.emplace(co_await std::move(t));
            } catch (...) {
                e = std::current_exception();
            }
        }(std::move(task), error, result));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace kr::test
