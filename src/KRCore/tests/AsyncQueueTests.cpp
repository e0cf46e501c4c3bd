/*
 * Checks the queue's contract between producers and a consumer: order, ending, failure,
 * cancellation and the thread a consumer resumes on. Tests hand copies of a queue to threads and
 * coroutines and rely on the copies sharing one state. Most consumers are coroutines driven to
 * completion by kr::test::run(), while one blocks a plain thread instead. The last test covers
 * that helper itself.
 */
#include "KRCore/AsyncQueue.h"
#include "KRTestSupport.h"

#include <QCoroTask>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using kr::AsyncQueue;
using kr::QueueTermination;

namespace {
// Collects elements until next() gives an empty value, which marks the end; without a finish() it
// would wait forever.
QCoro::Task<std::vector<int>> drain(AsyncQueue<int> q) {
    std::vector<int> out;
    while (auto v = co_await q.next())
        out.push_back(*v);
    co_return out;
}
} // namespace

TEST(AsyncQueue, DeliversEveryElementFromManyProducerThreadsInOrderPerProducer) {
    AsyncQueue<int> q;
    constexpr int perThread = 5000;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        // Each producer yields its own range, t * 5000 to t * 5000 + 4999, so a value tells where
        // it came from.
        producers.emplace_back([q, t] {
            for (int i = 0; i < perThread; ++i)
                q.yield(t * perThread + i);
        });
    }
    // Finishing waits for all producers, since the queue refuses elements after its end. A
    // separate thread does it so that the main thread can consume meanwhile.
    std::thread finisher([&] {
        for (auto& p : producers)
            p.join();
        q.finish();
    });
    const auto got = kr::test::run(drain(q));
    finisher.join();
    ASSERT_EQ(got.size(), 4u * perThread);
    std::vector<int> last(4, -1);
    for (int v : got) {
        // Recovers the producer: 12345 / 5000 is 2. Values of one producer must rise, but
        // different producers may interleave freely.
        const int t = v / perThread;
        EXPECT_GT(v, last[t]);
        last[t] = v;
    }
}

TEST(AsyncQueue, FinishWithErrorDeliversBufferedElementsFirst) {
    AsyncQueue<int> q;
    q.yield(1);
    q.yield(2);
    q.finish(std::make_exception_ptr(std::runtime_error("device vanished")));
    EXPECT_FALSE(q.yield(3)) << "nothing is accepted after the end";
    // The queue is a parameter, so the coroutine frame holds its own copy.
    auto consume = [](AsyncQueue<int> q) -> QCoro::Task<std::vector<int>> {
        std::vector<int> out;
        try {
            while (auto v = co_await q.next())
                out.push_back(*v);
            out.push_back(-1); // must not be reached
        } catch (const std::runtime_error& e) {
            // 100 stands for the caught exception, so the expected {1, 2, 100} shows both its
            // arrival and its place after the buffered elements.
            out.push_back(100);
        }
        co_return out;
    };
    EXPECT_EQ(kr::test::run(consume(q)), (std::vector<int>{1, 2, 100}));
}

TEST(AsyncQueue, ConsumerCancellationRunsOnTerminationOnceAndStopsProducers) {
    AsyncQueue<int> q;
    std::atomic<int> calls{0};
    // Starts as the other outcome, so the check below passes only if the callback set it.
    QueueTermination how = QueueTermination::finished;
    q.setOnTermination([&](QueueTermination t) {
        how = t;
        ++calls;
    });
    q.yield(1);
    q.cancel();
    // The first ending wins: neither this finish() nor the second cancel() may call the callback
    // again.
    q.finish();
    q.cancel();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(how, QueueTermination::cancelled);
    EXPECT_FALSE(q.yield(2));
    // Cancelling discards the element yielded before it, unlike finish(), which lets buffered ones
    // through.
    EXPECT_EQ(q.bufferedCount(), 0u);
}

TEST(AsyncQueue, SuspendedConsumerResumesOnItsOwnThread) {
    AsyncQueue<int> q;
    Qt::HANDLE consumerThread = nullptr;
    // Captures by reference, so the lambda and the locals must outlive the coroutine; run()
    // returns only once it is done.
    auto consume = [&](AsyncQueue<int> q) -> QCoro::Task<int> {
        auto v = co_await q.next();
        consumerThread = QThread::currentThreadId();
        co_return v.value_or(-1);
    };
    std::thread producer([q] {
        // Gives the consumer time to suspend in next(), so that the yield has to resume it from
        // another thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        q.yield(42);
    });
    EXPECT_EQ(kr::test::run(consume(q)), 42);
    producer.join();
    EXPECT_EQ(consumerThread, QThread::currentThreadId());
}

TEST(AsyncQueue, BlockingConsumerStopsOnToken) {
    AsyncQueue<int> q;
    std::stop_source stop;
    // Starts with a value, so an empty result must come from waitNext().
    std::optional<int> got = 7;
    std::thread consumer([&] { got = q.waitNext(stop.get_token()); });
    // The request may come before or after the consumer starts to wait; both must end the wait.
    stop.request_stop();
    consumer.join();
    EXPECT_FALSE(got.has_value());
    // Stopping a wait does not end the queue: it still accepts and delivers.
    q.yield(5);
    EXPECT_EQ(q.waitNext(), 5);
}

TEST(TestSupport, RunRethrowsWhatATaskThrew) {
    auto failing = []() -> QCoro::Task<int> {
        // Awaits a task first, so that the exception does not come from the task's opening step.
        co_await QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }());
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(kr::test::run(failing()), std::runtime_error);
}
