/*
 * Checks how values, errors and cancellations travel out of futures, out of coroutines bound to a
 * serial executor, and out of cancellable tasks. The future tests throw or resolve in a job and
 * look at what waitForResult hands back. The coroutine tests go through startOn, which passes the
 * outcome to a std::future, so the test thread can block on it while the executor stays free for
 * other jobs. The cancellable tasks have not begun when start() returns, so kr::test::run awaits
 * them to the end.
 */
#include "KRCore/CancellableTask.h"
#include "KRCore/Cancellation.h"
#include "KRCore/ExecutorTask.h"
#include "KRCore/Futures.h"
#include "KRCore/SerialExecutor.h"
#include "KRTestSupport.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kr::CancellableTask;
using kr::ExecutorTask;
using kr::SerialExecutor;

namespace {

// A module's typed error, which must not come back as anything else.
struct DecoderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A future that is cancelled without a result: its promise is dropped unfinished.
QFuture<int> abandonedFuture() {
    QFuture<int> future;
    QPromise<int> promise;
    future = promise.future();
    // The promise is started but not finished when it goes out of scope, and Qt then cancels and
    // finishes its future. The caller gets a future that is over but holds no result.
    promise.start();
    return future;
}

// Starts `body` as a job of `executor` and hands back its outcome to a thread
// that is not the executor's.
template <typename T>
std::future<T> startOn(SerialExecutor& executor, std::function<ExecutorTask<T>()> body) {
    // Shared, because the job and the coroutine both hold it: once `body` suspends, the coroutine
    // outlives the job that started it.
    auto done = std::make_shared<std::promise<T>>();
    std::future<T> outcome = done->get_future();
    executor.run([body = std::move(body), done] {
        // The lambda captures nothing and takes `body` and `done` as parameters: parameters are
        // copied into the coroutine frame, whereas captures would be gone with the temporary
        // lambda after the first suspension.
        kr::detach([](std::function<ExecutorTask<T>()> b,
                      std::shared_ptr<std::promise<T>> d) -> ExecutorTask<void> {
            try {
                // Awaiting a void task yields nothing to pass on, and set_value() of a
                // std::promise<void> takes no argument, so the two cases need separate branches.
                if constexpr (std::is_void_v<T>) {
                    co_await b();
                    d->set_value();
                } else {
                    d->set_value(co_await b());
                }
            } catch (...) {
                // Carries the error over to outcome.get(), which rethrows it with its own type on
                // the waiting thread.
                d->set_exception(std::current_exception());
            }
        }(body, done));
    });
    return outcome;
}

} // namespace

TEST(Futures, ExceptionsCrossTheExecutorUnwrapped) {
    SerialExecutor executor;
    auto failing = executor.run([]() -> int { throw DecoderError("decoder"); });
    try {
        kr::waitForResult(failing);
        // Reached when waitForResult returns instead of throwing; without it a lost error would
        // pass unnoticed.
        FAIL() << "no error";
    } catch (const DecoderError& e) {
        EXPECT_STREQ(e.what(), "decoder");
    }
    auto cancelled = executor.run([] { throw kr::CancellationError(); });
    EXPECT_THROW(kr::waitForResult(cancelled), kr::CancellationError);
    EXPECT_EQ(kr::waitForResult(executor.run([] { return 7; })), 7);

    // A plain QtConcurrent job wraps what it throws; waiting unwraps it.
    QThreadPool pool;
    auto wrapped = QtConcurrent::run(&pool, []() -> int { throw kr::CancellationError(); });
    EXPECT_THROW(kr::waitForResult(wrapped), kr::CancellationError);
}

TEST(Futures, ReadyAndFailedFuturesAreCompleteAtOnce) {
    const auto ready = kr::readyFuture(std::vector<int>{1, 2});
    ASSERT_TRUE(ready.isFinished());
    EXPECT_EQ(ready.resultCount(), 1); // one result, however many elements it holds
    EXPECT_EQ(kr::waitForResult(ready), (std::vector<int>{1, 2}));
    EXPECT_TRUE(kr::readyFuture().isFinished());

    const auto failed = kr::failedFuture<QString>(std::make_exception_ptr(DecoderError("no")));
    ASSERT_TRUE(failed.isFinished());
    EXPECT_THROW(kr::waitForResult(failed), DecoderError);
}

// A future that ends without a value must never read as a result; what it means
// is the caller's to say.
TEST(Futures, AnAbandonedFutureIsAnErrorTheCallerNames) {
    EXPECT_THROW(kr::waitForResult(abandonedFuture()), kr::CancellationError);
    // The second argument makes the exception to throw when no value came, in place of the
    // CancellationError of the call above.
    EXPECT_THROW(kr::waitForResult(abandonedFuture(), [] { return DecoderError("dropped"); }),
                 DecoderError);
}

TEST(ExecutorTask, ResumesOnItsExecutorWhileOtherJobsRunInBetween) {
    SerialExecutor executor;
    QPromise<int> answer;
    answer.start();
    std::vector<std::string> log; // touched from the executor only
    // The captured references stay usable after the suspension, because startOn's coroutine keeps
    // the std::function in its frame until the co_await is over.
    auto outcome = startOn<int>(executor, [&]() -> ExecutorTask<int> {
        log.push_back("asked");
        const int value = co_await kr::resumeOn(executor, answer.future());
        log.push_back(executor.isCurrent() ? "resumed on the executor" : "resumed elsewhere");
        co_return value * 2;
    });
    // The task waits without holding the executor: another job runs meanwhile.
    executor.run([&] { log.push_back("other job"); }).waitForFinished();
    // Answering from a third thread shows that the task goes back to the executor by itself and
    // does not simply carry on where finish() was called. The 21 comes back doubled, as 42.
    std::thread([&] {
        answer.addResult(21);
        answer.finish();
    }).join();
    EXPECT_EQ(outcome.get(), 42);
    // get() returns as soon as the value is set, when the executor may still be finishing that
    // turn. The log is read only after the executor has gone idle, since nothing else guards it.
    executor.waitForIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "other job", "resumed on the executor"}));
}

TEST(ExecutorTask, ErrorsComeOutOfTheAwaitAsThrown) {
    SerialExecutor executor;
    // The awaited future has already failed here, so this covers an await that has nothing to wait
    // for.
    auto failing = startOn<int>(executor, [&]() -> ExecutorTask<int> {
        co_return co_await kr::resumeOn(
            executor, kr::failedFuture<int>(std::make_exception_ptr(DecoderError("x"))));
    });
    EXPECT_THROW(failing.get(), DecoderError);

    auto abandoned = startOn<int>(executor, [&]() -> ExecutorTask<int> {
        co_return co_await kr::resumeOn(executor, abandonedFuture());
    });
    EXPECT_THROW(abandoned.get(), kr::CancellationError);

    // A task awaited by another hands over its value and its error alike.
    auto inner = []() -> ExecutorTask<int> {
        // The co_return below is not reached, but it makes this lambda a coroutine. Without it the
        // throw would leave the call itself and not the awaited task.
        throw DecoderError("inner");
        co_return 0;
    };
    auto nested = startOn<void>(executor, [&]() -> ExecutorTask<void> { co_await inner(); });
    EXPECT_THROW(nested.get(), DecoderError);
}

TEST(ExecutorTask, ADroppedTaskRunsToItsEnd) {
    SerialExecutor executor;
    QPromise<void> gate;
    gate.start();
    std::promise<void> ended;
    executor.run([&] {
        // Nothing holds the detached task, so `ended` is the one sign that it got past its await.
        kr::detach(
            [](SerialExecutor& ex, QFuture<void> g, std::promise<void>& e) -> ExecutorTask<void> {
                co_await kr::resumeOn(ex, g);
                e.set_value();
            }(executor, gate.future(), ended));
    });
    // After this the starting job is over and the task is suspended at the gate, so finishing the
    // gate has to wake a task that no job is running.
    executor.waitForIdle();
    gate.finish();
    // The time limit turns a task that is not resumed into a failed check instead of a hang.
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The task uses `ended` and `executor` by reference, so its last turn must be over before
    // these locals are destroyed.
    executor.waitForIdle();
}

TEST(CancellableTask, StartsOnTheNextTurnSoACancelBeforeItIsSeen) {
    std::vector<std::string> log;
    auto task = CancellableTask<int>::start([&](std::stop_token stop) -> QCoro::Task<int> {
        log.push_back(stop.stop_requested() ? "saw the stop" : "ran");
        co_return 5;
    });
    EXPECT_TRUE(log.empty()); // nothing ran inside start()
    const CancellableTask<int> copy = task;
    copy.cancel(); // copies share one task
    EXPECT_TRUE(task.isCancelled());
    EXPECT_EQ(kr::test::run([](CancellableTask<int> t) -> QCoro::Task<int> {
                  co_return co_await t.result();
              }(task)),
              5);
    // Cancelling does not skip the operation: it still gets its turn, finds the stop already
    // requested, and its 5 is still delivered as the result.
    EXPECT_EQ(log, (std::vector<std::string>{"saw the stop"}));
    EXPECT_TRUE(copy.isFinished());
    EXPECT_TRUE(copy == task);
}

TEST(CancellableTask, AThrowingOperationEndsWithADefaultResult) {
    auto task = CancellableTask<QString>::start([](std::stop_token) -> QCoro::Task<QString> {
        throw DecoderError("failed");
        co_return QStringLiteral("never");
    });
    // The error is not rethrown to whoever awaits result(): they get a default-constructed
    // QString, and the task counts as finished.
    EXPECT_EQ(kr::test::run([](CancellableTask<QString> t) -> QCoro::Task<QString> {
                  co_return co_await t.result();
              }(task)),
              QString());
    EXPECT_TRUE(task.isFinished());
    // An empty task has already ended.
    EXPECT_TRUE(CancellableTask<void>().isFinished());
}
