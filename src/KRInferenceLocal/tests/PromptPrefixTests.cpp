/*
 * Tests how the opening of a prompt is kept in a cache and reused, using a model that only counts
 * positions. On a miss, Reading asks for an opening, feeds whole steps of what it shares with the
 * prompt and remembers the cache's marks. On a hit it restores those marks and hands back only the
 * remaining tokens. The last test covers the counter that tells waiters when no request is
 * running.
 */
#include "KRCore/Cancellation.h"
#include "PromptPrefix.h"

#include <QCoroFuture>
#include <gtest/gtest.h>
#include <numeric>

using kr::local::Reading;
using kr::neural::KVCache;
using kr::neural::LayerCache;

namespace {

// Consecutive values make every position distinct, so two sequences with the same start agree
// exactly up to the shorter length.
std::vector<std::int32_t> sequence(std::size_t n, std::int32_t from = 0) {
    std::vector<std::int32_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Stands in for the model: a cache of two layers that only counts positions.
struct CountingModel {
    std::vector<std::size_t> steps; // lengths fed, in order

    KVCache newCache() const { return KVCache({LayerCache(1, 2, 8192), LayerCache(1, 2, 8192)}); }
    // Room is reserved before the offset moves, the order a real layer needs to hold the new
    // positions. The recorded lengths show how the feeding was split.
    void feed(std::span<const std::int32_t> tokens, KVCache& cache) {
        steps.push_back(tokens.size());
        for (auto& layer : cache.layers()) {
            layer.reserveMore(static_cast<int>(tokens.size()));
            layer.advance(static_cast<int>(tokens.size()));
        }
    }
    Reading::Resumed resume(Reading& reading, const std::vector<std::int32_t>& whole,
                            const std::vector<std::int32_t>& opening, std::stop_token stop = {}) {
        return reading.resume(
            whole, [&] { return opening; }, [&] { return newCache(); },
            [&](auto t, KVCache& c) { feed(t, c); }, stop);
    }
};

} // namespace

// The engine feeds the fewest steps of 512 that leave at most 1024 tokens: 1537 is 513 over, which
// takes two steps, so 1024 are fed and 513 remain.
TEST(PromptPrefix, EnginePrefillLeavesTheIteratorUpToTwoSteps) {
    struct Case {
        std::size_t prompt;
        std::size_t engineFed;
    };
    for (const auto& c : std::vector<Case>{
             {1, 0}, {1024, 0}, {1025, 512}, {1536, 512}, {1537, 1024}, {2048, 1024}, {2049, 1536}})
        EXPECT_EQ(kr::local::enginePrefillCount(c.prompt), c.engineFed) << c.prompt;
}

TEST(PromptPrefix, MissKeepsWholeStepsOfTheCommonOpening) {
    struct Case {
        const char* name;
        std::size_t whole;
        std::size_t common; // leading positions the opening shares
        std::size_t kept;
    };
    const std::vector<Case> cases = {
        {"1,300 tokens, opening matches 1,200", 1300, 1200, 1024},
        {"shares fewer than one step", 1300, 511, 0},
        {"opening is the whole prompt", 1024, 1024, 512}, // one token stays for the iterator
        {"opening longer than the prompt", 1025, 1025, 1024},
    };
    // What is kept is the shared length, limited to one less than the prompt and rounded down to a
    // multiple of 512. A prompt of 1024 that matches completely is limited to 1023 and keeps 512;
    // one of 1025 is limited to 1024 and keeps all of that.
    for (const auto& c : cases) {
        CountingModel model;
        Reading reading;
        const auto whole = sequence(c.whole);
        auto opening = sequence(c.common);
        // sequence() counts up from zero here, so -1 cannot match a token of the prompt.
        opening.push_back(-1); // differs from here on
        const auto r = model.resume(reading, whole, opening);
        EXPECT_EQ(reading.tokens().size(), c.kept) << c.name;
        EXPECT_EQ(r.rest.size(), c.whole - c.kept) << c.name;
        EXPECT_EQ(r.reused, 0u) << c.name;
        EXPECT_EQ(model.steps, std::vector<std::size_t>(c.kept / 512, 512)) << c.name;
        // There is one mark for each of the two layers, even when no token was kept.
        EXPECT_EQ(reading.marks().size(), 2u) << c.name;
    }
}

TEST(PromptPrefix, HitRestoresTheMarksAndFeedsOnlyTheRest) {
    CountingModel model;
    Reading reading;
    auto first = sequence(1300);
    const auto r1 = model.resume(reading, first, sequence(1200));
    for (auto& layer : reading.cache().layers())
        EXPECT_EQ(layer.offset(), 1024);
    // The request advances the cache past the prefix (its rest and reply).
    model.feed(std::vector<std::int32_t>(400, 7), *r1.cache);

    // Equal to the first prompt for exactly the 1024 kept tokens, then different, so three tokens
    // are left to feed.
    auto second = sequence(1024);
    for (std::int32_t t : {9000, 9001, 9002})
        second.push_back(t);
    model.steps.clear();
    const auto r = model.resume(reading, second, {});
    EXPECT_EQ(r.reused, 1024u);
    EXPECT_EQ(r.rest, (std::vector<std::int32_t>{9000, 9001, 9002}));
    EXPECT_TRUE(model.steps.empty());
    // The earlier request had moved the cache to 1424. A hit has to bring it back to 1024, or the
    // new tokens would land behind those of another reply.
    for (auto& layer : r.cache->layers())
        EXPECT_EQ(layer.offset(), 1024);
}

TEST(PromptPrefix, PromptsThatDoNotExtendThePrefixMiss) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> next;
    };
    auto other = sequence(1300);
    other[3] = -5;
    // Each prompt fails in its own way: the first leaves no token for the iterator, the second
    // ends inside the prefix, and the third differs at its fourth token.
    const std::vector<Case> cases = {
        {"exactly the kept prefix", sequence(1024)},
        {"shorter than the prefix", sequence(600)},
        {"another opening", other},
    };
    for (const auto& c : cases) {
        CountingModel model;
        Reading reading;
        model.resume(reading, sequence(1300), sequence(1200));
        ASSERT_EQ(reading.tokens().size(), 1024u);
        bool producedOpening = false;
        const auto r = reading.resume(
            c.next,
            [&] {
                // The opening is produced by a callback so that its cost falls on misses; the flag
                // shows that this was one.
                producedOpening = true;
                return c.next;
            },
            [&] { return model.newCache(); }, [&](auto t, KVCache& k) { model.feed(t, k); }, {});
        EXPECT_TRUE(producedOpening) << c.name;
        EXPECT_EQ(r.reused, 0u) << c.name;
    }
}

TEST(PromptPrefix, CancellationOrFailureDuringAMissLeavesItEmpty) {
    CountingModel model;
    Reading reading;
    // The reading starts out filled, so the checks for emptiness show that the old prefix was
    // dropped and not merely that none was stored.
    model.resume(reading, sequence(1300), sequence(1200));
    std::stop_source stop;
    int steps = 0;
    EXPECT_THROW(reading.resume(
                     sequence(3000, 5), [] { return sequence(3000, 5); },
                     [&] { return model.newCache(); },
                     [&](auto t, KVCache& k) {
                         model.feed(t, k);
                         // Of 3000 matching tokens five steps would be kept. The stop comes during
                         // the second, and the check before the third throws.
                         if (++steps == 2)
                             stop.request_stop();
                     },
                     stop.get_token()),
                 kr::CancellationError);
    EXPECT_EQ(steps, 2) << "stopped at the next step check";
    EXPECT_TRUE(reading.tokens().empty());
    EXPECT_TRUE(reading.marks().empty());

    // Filled again, so that the failure of the opening callback has something to clear.
    model.resume(reading, sequence(1300), sequence(1200));
    EXPECT_THROW(reading.resume(
                     sequence(2000, 9),
                     []() -> std::vector<std::int32_t> { throw std::runtime_error("template"); },
                     [&] { return model.newCache(); },
                     [&](auto t, KVCache& k) { model.feed(t, k); }, {}),
                 std::runtime_error);
    EXPECT_TRUE(reading.tokens().empty());
}

TEST(PromptPrefix, RunningReleasesAllWaitersAtZero) {
    kr::local::Running running;
    // With nothing running, the future is already finished, so a waiter is not left hanging.
    EXPECT_TRUE(running.untilIdle().isFinished());
    running.raise();
    running.raise();
    auto a = running.untilIdle();
    auto b = running.untilIdle();
    // Two requests were raised, so the first end() must release nobody; the second releases both
    // waiters together.
    running.end();
    EXPECT_FALSE(a.isFinished());
    EXPECT_FALSE(b.isFinished());
    running.end();
    EXPECT_TRUE(a.isFinished());
    EXPECT_TRUE(b.isFinished());
    EXPECT_EQ(running.count(), 0);
}
