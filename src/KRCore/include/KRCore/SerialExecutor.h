#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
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

    template <typename F>
    auto run(F&& f) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
        return QtConcurrent::run(pool_.get(), std::forward<F>(f));
    }

    // True when called from a job of this executor.
    bool isCurrent() const;
    void waitForIdle();

private:
    std::unique_ptr<QThreadPool> pool_;
};

} // namespace kr
