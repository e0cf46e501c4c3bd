/*
 * Tests the limit that keeps a producer from running too far ahead of its consumer: reserve()
 * counts samples in and blocks at the limit, release() counts them out and wakes it. The blocking
 * cases run the producer on a second thread and wait for hasWaiter() before acting, so the release
 * or stop really meets a blocked call.
 */
#include "KRAudioCapture/ReadAhead.h"
#include "KRTestSupport.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace kr;

TEST(ReadAhead, LimitIsSecondsOf16kHzTruncated) {
    EXPECT_EQ(ReadAhead(60).limit(), 960000);
    EXPECT_EQ(ReadAhead(0.5).limit(), 8000);
    // 0.00009 x 16000 is 1.44, cut to 1.
    EXPECT_EQ(ReadAhead(0.00009).limit(), 1);
}

TEST(ReadAhead, AdmitsWhileRoomIsLeftAndWakesTheProducerOnRelease) {
    ReadAhead gate(0.5);
    EXPECT_TRUE(gate.reserve(5000));
    // Admitted because 5,000 is below the limit of 8,000; the block's own size may carry the total
    // past it.
    EXPECT_TRUE(gate.reserve(5000));
    EXPECT_EQ(gate.outstanding(), 10000);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        gate.reserve(5000);
        done = true;
    });
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return gate.hasWaiter(); }));
    gate.release(1000); // 9,000: still at or above the limit
    EXPECT_TRUE(gate.hasWaiter());
    EXPECT_FALSE(done);
    gate.release(2000); // 7,000: room again
    producer.join();
    // The 7,000 left plus the producer's 5,000.
    EXPECT_EQ(gate.outstanding(), 12000);
    // More than is outstanding, so the count stops at zero.
    gate.release(20000);
    EXPECT_EQ(gate.outstanding(), 0);
}

TEST(ReadAhead, AStoppedProducerLeavesWithoutReserving) {
    ReadAhead gate(0.5);
    gate.reserve(8000);
    std::stop_source stop;
    // Starts true so that only reserve()'s own result can make it false.
    bool reserved = true;
    std::thread producer([&] { reserved = gate.reserve(100, stop.get_token()); });
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return gate.hasWaiter(); }));
    stop.request_stop();
    producer.join();
    EXPECT_FALSE(reserved);
    EXPECT_EQ(gate.outstanding(), 8000);
    gate.release(8000);
    EXPECT_FALSE(gate.reserve(100, stop.get_token())) << "already stopped: returns at once";
    EXPECT_EQ(gate.outstanding(), 0);
}

TEST(ReadAhead, BadLengthsAndCountsNeitherStopTheReaderNorMakeRoom) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double seconds;
        int64_t limit;
    } lengths[] = {{-5, 1}, {nan, 1}, {0, 1}, {1e-9, 1}, {-INFINITY, 1}, {1e300, INT64_MAX}};
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.seconds);
        ReadAhead gate(c.seconds);
        EXPECT_EQ(gate.limit(), c.limit);
        // A block always gets through when nothing is outstanding.
        EXPECT_TRUE(gate.reserve(16384));
        gate.release(16384);
        EXPECT_EQ(gate.outstanding(), 0);
    }
    ReadAhead gate(0.5);
    gate.reserve(8000);
    gate.release(-100000); // would have made the reader wait far longer
    EXPECT_EQ(gate.outstanding(), 8000);
    EXPECT_TRUE(gate.reserve(-100000)); // would have let it run far ahead
    EXPECT_EQ(gate.outstanding(), 8000);
    gate.release(0);
    EXPECT_EQ(gate.outstanding(), 8000);
    gate.release(8000);
    EXPECT_EQ(gate.outstanding(), 0);
}
