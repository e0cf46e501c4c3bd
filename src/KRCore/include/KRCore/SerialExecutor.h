#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>

namespace kr {

// The executor of an actor: jobs run one at a time, in submission order, on a
// thread of the executor's own. An actor keeps its state touched only from jobs
// of its executor, and its public async operations return the QFuture of such a
// job, which callers co_await (QCoro) or wait for.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString& name = {});
    ~SerialExecutor(); // waits for the queued jobs to end

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Exceptions thrown by f reach the awaiting caller unchanged (QtConcurrent
    // alone would wrap every non-QException in QUnhandledException, hiding the
    // module's typed errors and CancellationError).
    template <typename F>
    auto run(F&& f) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        pool_->start([promise, fn = std::forward<F>(f)]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    fn();
                else
                    promise->addResult(fn());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // True when called from a job of this executor.
    bool isCurrent() const;
    void waitForIdle();

private:
    std::unique_ptr<QThreadPool> pool_;
};

} // namespace kr
