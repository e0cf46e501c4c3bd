#pragma once

// Futures that carry a job's own exception. Modules tell their typed errors and
// CancellationError apart by type, so nothing here may wrap them; a job that
// must run on a thread of its own goes through SerialExecutor::run, whose
// futures already hand the thrown exception over unchanged.

#include "KRCore/Cancellation.h"

#include <QException>
#include <QFuture>
#include <QPromise>
#include <exception>
#include <type_traits>
#include <utility>

namespace kr {

// A future that is already complete with `value`. (QtFuture::makeReadyFuture
// is not used: given a QList it makes one result per element.)
template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return future;
}

inline QFuture<void> readyFuture() {
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

// A future that is already complete with the exception `error`.
template <typename T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(std::move(error));
    promise.finish();
    return future;
}

// Blocks the calling thread until `future` completes and returns its result,
// rethrowing the exception it carries as it was thrown: a QUnhandledException
// (what QtConcurrent makes of any other exception) is unwrapped. A future whose
// promise was dropped without a result has nothing to return: what
// `abandonedError()` returns is thrown then, never a default value. Call it on a
// worker thread, never on the GUI thread, and never on the thread that is to
// complete the future.
template <typename T, typename MakeError>
T waitForResult(QFuture<T> future, MakeError abandonedError) {
    try {
        future.waitForFinished();
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            if (future.resultCount() == 0)
                throw abandonedError();
            return future.result();
        }
    } catch (const QUnhandledException& e) {
        if (e.exception())
            std::rethrow_exception(e.exception());
        throw;
    }
}

// The same; an abandoned future counts as cancelled work (Qt itself cancels the
// future of a promise destroyed unfinished).
template <typename T>
T waitForResult(QFuture<T> future) {
    return waitForResult(std::move(future), [] { return CancellationError(); });
}

} // namespace kr
