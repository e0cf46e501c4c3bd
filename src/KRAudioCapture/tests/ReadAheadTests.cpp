#include "KRAudioCapture/ReadAhead.h"
#include "KRTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kr;

TEST(ReadAhead, LimitIsSecondsOf16kHzTruncated) {
    EXPECT_EQ(ReadAhead(60).limit(), 960000);
    EXPECT_EQ(ReadAhead(0.5).limit(), 8000);
    EXPECT_EQ(ReadAhead(0.00009).limit(), 1);
}

TEST(ReadAhead, AdmitsWhileRoomIsLeftAndWakesTheProducerOnRelease) {
    ReadAhead gate(0.5);
    EXPECT_TRUE(gate.reserve(5000));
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
    EXPECT_EQ(gate.outstanding(), 12000);
    gate.release(20000);
    EXPECT_EQ(gate.outstanding(), 0);
}

TEST(ReadAhead, AStoppedProducerLeavesWithoutReserving) {
    ReadAhead gate(0.5);
    gate.reserve(8000);
    std::stop_source stop;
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
