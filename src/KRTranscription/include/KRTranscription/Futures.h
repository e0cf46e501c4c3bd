#pragma once

#include "KRCore/Cancellation.h"
#include "KRCore/SerialExecutor.h"
#include "KRTranscription/TranscriptSpan.h"

#include <QException>
#include <QFuture>
#include <QPromise>
#include <memory>
#include <type_traits>

namespace kr::transcription {

// Runs f as a job of the executor; the future holds f's result or exactly the
// exception f threw (TranscriptionError and kr::CancellationError must reach
// callers that tell them apart).
template <typename F>
auto runOnExecutor(kr::SerialExecutor& executor, F&& f)
    -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
    return executor.run(std::forward<F>(f));
}

// A future that is already complete with value, or with the exception error.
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
template <typename T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(std::move(error));
    promise.finish();
    return future;
}

namespace detail {
[[noreturn]] inline void rethrowUnwrapped() {
    try {
        throw;
    } catch (const QUnhandledException& e) {
        if (e.exception())
            std::rethrow_exception(e.exception());
        throw;
    }
}
} // namespace detail

// Blocks the calling worker thread until the future completes and returns its
// result, rethrowing the original exception. A future abandoned without a result
// counts as a failed transcription, never as success.
template <typename T>
T waitForResult(QFuture<T> future) {
    try {
        future.waitForFinished();
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            if (future.resultCount() == 0)
                throw TranscriptionError::transcriptionFailed(
                    QStringLiteral("the engine abandoned the request"));
            return future.result();
        }
    } catch (const QUnhandledException&) {
        detail::rethrowUnwrapped();
    }
}

} // namespace kr::transcription
