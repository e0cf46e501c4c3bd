/*
 * Checks that a serial executor runs its jobs one by one in the order they were submitted, and
 * that callers get each job's value or typed error back through its future. Both ways of
 * collecting an outcome are covered: blocking on the future and awaiting it in a coroutine, which
 * continues off the executor.
 */
#include "KRCore/SerialExecutor.h"
#include "KRTestSupport.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(SerialExecutor, RunsJobsOneAtATimeInSubmissionOrder) {
    kr::SerialExecutor executor;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::vector<QFuture<void>> futures;
    for (int i = 0; i < 200; ++i) {
        futures.push_back(executor.run([&, i] {
            // This is 1 while a job runs alone; a second job overlapping it would see 2, which
            // maxRunning keeps for the check below.
            const int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            order.push_back(i); // unguarded on purpose: only one job may run
            --running;
        }));
    }
    for (auto& f : futures)
        f.waitForFinished();
    EXPECT_EQ(maxRunning.load(), 1);
    // An ASSERT, because the loop below reads 200 elements.
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialExecutor, CallersAwaitResultsAndKnowWhenTheyAreOnIt) {
    kr::SerialExecutor executor;
    auto task = [&]() -> QCoro::Task<int> {
        const bool inside = co_await executor.run([&] { return executor.isCurrent(); });
        EXPECT_TRUE(inside);
        // After the await the coroutine is no longer on the executor, although the awaited job ran
        // there.
        EXPECT_FALSE(executor.isCurrent());
        co_return co_await executor.run([] { return 6 * 7; });
    };
    EXPECT_EQ(kr::test::run(task()), 42);
}

TEST(SerialExecutor, TypedErrorsReachTheCallerUnwrapped) {
    kr::SerialExecutor executor;
    auto future = executor.run([]() -> int { throw std::out_of_range("no such window"); });
    EXPECT_THROW(future.waitForFinished(), std::out_of_range);
    auto task = [&]() -> QCoro::Task<bool> {
        try {
            co_await executor.run([] { throw std::invalid_argument("bad"); });
        } catch (const std::invalid_argument&) {
            // Reached only if the await throws the original type; any other exception would pass
            // this handler by and fail the test.
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(kr::test::run(task()));
}
