#include "KRNeural/LanguageModel.h"
#include "KRNeural/StepProfile.h"
#include "KRNeural/ThreadPool.h"
#include "NeuralTestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kr::neural {
namespace {

using namespace std::chrono_literals;

double totalSeconds(const StepProfile& p) {
    double total = 0;
    for (int s = 0; s < StepProfile::stepCount; ++s)
        total += p.seconds(static_cast<StepProfile::Step>(s));
    return total;
}

// A scope charges its step until it ends, and the step it interrupted
// resumes then; nothing is charged twice or lost.
TEST(StepProfile, NestedScopesChargeTheirStepAndResumeTheOuterOne) {
    const auto start = std::chrono::steady_clock::now();
    StepProfile profile;
    double attentionAtEnd = 0;
    {
        const StepProfile::Scope outer(StepProfile::Matmul);
        {
            const StepProfile::Scope inner(StepProfile::Attention);
            std::this_thread::sleep_for(5ms);
        }
        attentionAtEnd = profile.seconds(StepProfile::Attention);
        std::this_thread::sleep_for(5ms);
    }
    profile.switchTo(StepProfile::Other);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(attentionAtEnd, 0.005);
    EXPECT_EQ(profile.seconds(StepProfile::Attention), attentionAtEnd);
    EXPECT_GE(profile.seconds(StepProfile::Matmul), 0.005);
    EXPECT_LE(totalSeconds(profile), elapsed);
    profile.reset();
    EXPECT_EQ(totalSeconds(profile), 0.0);
    EXPECT_EQ(profile.loops(), 0u);
}

// The pool counts the loops it hands to its workers (not those it runs on
// the caller alone) and charges the caller's wait for them to Waiting; a
// thread without a profile records into no other thread's.
TEST(StepProfile, CountsDispatchedLoopsOfItsOwnThreadOnly) {
    ThreadPool pool(3);
    StepProfile profile;
    std::atomic<int> ran{0};
    const auto body = [&](std::size_t b, std::size_t e) {
        ran += static_cast<int>(e - b);
        std::this_thread::sleep_for(1ms);
    };
    {
        const StepProfile::Scope step(StepProfile::Matmul);
        pool.parallelFor(64, 4, body);
        pool.parallelFor(64, 4, body);
        pool.parallelFor(4, 8, body); // one chunk: on the caller
    }
    EXPECT_EQ(ran.load(), 132);
    EXPECT_EQ(profile.loops(), 2u);
    EXPECT_EQ(StepProfile::current(), &profile);
    std::thread other([&] {
        EXPECT_EQ(StepProfile::current(), nullptr);
        ThreadPool own(2);
        own.parallelFor(64, 4, body);
    });
    other.join();
    EXPECT_EQ(profile.loops(), 2u);
}

// Decoding one token needs a wait for every thread after q/k/v, attention,
// the output projection, the gated MLP and its down projection, and one for
// the head: a step that adds another loop per layer shows here.
TEST(StepProfile, DecodingWaitsAtMostFiveTimesPerLayerAndOnceForTheHead) {
    testing::TempDir dir;
    const auto folder = testing::makeTinyModel(dir, "--seed 8 --layers 3 --heads 4");
    auto model = LanguageModel::load(folder, LoadOptions{4});
    auto cache = model->newCache();
    model->forward(testing::randomTokens(8, 268, 1), cache);
    StepProfile profile;
    model->forward(testing::randomTokens(1, 268, 2), cache);
    EXPECT_GT(profile.loops(), 0u);
    EXPECT_LE(profile.loops(), 5u * 3 + 1);
    EXPECT_EQ(StepProfile::current(), &profile);
}

} // namespace
} // namespace kr::neural
