/*
 * Pins the text watermark from its hashes up to the verdict. Fixed values hold the hash, seed, bit
 * and weight functions in place, and the later tests build on these: which positions a score
 * counts, how z follows from the layer weights, and where the threshold lies. One test then scores
 * sampled tokens against random ones, and the last checks which key the current parameters take
 * from the configured files.
 */
#include "KRMarks/TextWatermark.h"
#include "MarkKeysTestSupport.h"
#include "TextWatermarkTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using kr::TextWatermark;

namespace {

const TextWatermark params{1, 0x5EED1234u, 4, 30};

} // namespace

// Reference values computed independently of this code.
TEST(TextWatermark, HashesMatchReferenceValues) {
    EXPECT_EQ(TextWatermark::mix(0), 0u);
    EXPECT_EQ(TextWatermark::mix(1), 0x514E28B7u);
    EXPECT_EQ(TextWatermark::mix(0xDEADBEEFu), 0x0DE5C6A9u);
    // Exactly as long as the context width of 4, with a negative token and one beyond 32 bits, so
    // sign and width handling are pinned too.
    const std::vector<std::int64_t> context = {11, -3, 70000, (std::int64_t(1) << 40) + 5};
    const std::uint32_t s = params.seed(context);
    EXPECT_EQ(s, 0x7BED192Cu);
    EXPECT_EQ(TextWatermark::layerSeed(s, 0), 0xF35C4C1Du);
    EXPECT_EQ(TextWatermark::layerSeed(s, 29), 0x91F190BFu);
    const std::vector<bool> bits = {1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1};
    for (std::int64_t t = 0; t < 12; ++t)
        EXPECT_EQ(TextWatermark::bit(t, TextWatermark::layerSeed(s, 0)), bits[t]) << t;
    // Without any context the seed is the key itself; watermarkedTokens starts from this at its
    // first position.
    EXPECT_EQ(params.seed({}), params.key);
    EXPECT_EQ(params.weight(0), 30.0);
    EXPECT_EQ(params.weight(29), 1.0);
}

TEST(TextWatermark, OnlyTheLow32BitsOfATokenCount) {
    // Adding or subtracting multiples of 2^32 leaves the low word alone: 7 + 5 * 2^32 still ends
    // in 7.
    const std::int64_t high = std::int64_t(1) << 32;
    for (std::int64_t t : {std::int64_t(7), std::int64_t(-1), std::int64_t(123456789)}) {
        const std::vector<std::int64_t> a = {t, 1, 2, 3}, b = {t + high * 5, 1, 2, 3};
        EXPECT_EQ(params.seed(a), params.seed(b));
        EXPECT_EQ(TextWatermark::bit(t, 99), TextWatermark::bit(t - high, 99));
    }
}

TEST(TextWatermark, WhatGetsCounted) {
    struct Case {
        std::vector<std::int64_t> tokens;
        std::int64_t counted;
    };
    // A position counts when four tokens precede it and that context is new. The 40 nines have 36
    // such positions but one context; the last case has six positions and five distinct contexts.
    const std::vector<Case> cases = {
        {{}, 0},
        {{1, 2, 3, 4}, 0},
        {{1, 2, 3, 4, 5}, 1},
        {std::vector<std::int64_t>(40, 9), 1}, // one repeated context
        {{1, 2, 3, 4, 5, 1, 2, 3, 4, 6}, 5},   // 1 2 3 4 recurs: counted once
    };
    for (const auto& c : cases) {
        const auto score = params.score(c.tokens);
        EXPECT_EQ(score.counted, c.counted);
        if (c.counted == 0) {
            EXPECT_EQ(score.z, 0.0);
            EXPECT_FALSE(score.isMarked());
        }
    }
}

TEST(TextWatermark, ZOfPositionsWithAllBitsSet) {
    // With two layers, Q = 1 + 4 = 5 and an all-ones position adds 0.5 * (2 + 1).
    const TextWatermark two{1, 77, 1, 2};
    std::vector<std::int64_t> tokens = {1000};
    for (std::int64_t position = 0; position < 16; ++position) {
        const std::uint32_t s = two.seed(std::span(tokens).last(1));
        std::int64_t t = 0;
        // Looks for the smallest unused token whose two layer bits are both set. It must be unused
        // because the context is one token wide: a repeated token would repeat a context, and the
        // position after it would not be counted.
        while (!(TextWatermark::bit(t, TextWatermark::layerSeed(s, 0)) &&
                 TextWatermark::bit(t, TextWatermark::layerSeed(s, 1))) ||
               std::find(tokens.begin(), tokens.end(), t) != tokens.end())
            ++t;
        tokens.push_back(t);
        if (position == 0) {
            const auto one = two.score(tokens);
            EXPECT_EQ(one.counted, 1);
            EXPECT_NEAR(one.z, 1.5 / std::sqrt(5 * 0.25), 1e-12);
        }
    }
    // The sum grows 16-fold but its standard deviation only 4-fold, so z is four times that of one
    // position: about 5.37 after 1.34.
    const auto sixteen = two.score(tokens);
    EXPECT_EQ(sixteen.counted, 16);
    EXPECT_NEAR(sixteen.z, 4 * 1.5 / std::sqrt(5 * 0.25), 1e-12);
}

TEST(TextWatermark, ThresholdIsInclusive) {
    EXPECT_TRUE((TextWatermark::Score{1, 4.0}).isMarked());
    EXPECT_FALSE((TextWatermark::Score{1, 3.999}).isMarked());
}

TEST(TextWatermark, GeneratedTextIsMarkedAndRandomTextIsNot) {
    // Of the 80 tokens at most 76 count, since the first four lack a full context. The fixed seeds
    // make each run score the same tokens.
    const auto marked = kr::test::watermarkedTokens(params, 80, 64, 1);
    EXPECT_GE(params.score(marked).z, 4.0);
    std::mt19937 rng(5);
    std::vector<std::int64_t> random(80);
    for (auto& t : random)
        t = static_cast<std::int64_t>(rng() % 64);
    EXPECT_LT(std::abs(params.score(random).z), 4.0);
    // Another key does not find it.
    const TextWatermark other{1, params.key + 1, 4, 30};
    EXPECT_LT(other.score(marked).z, 4.0);
}

TEST(TextWatermark, CurrentUsesTheConfiguredKeyElseTheBuilds) {
    {
        kr::test::ScopedMarkKeys keys;
        const TextWatermark current = TextWatermark::current();
        EXPECT_EQ(current, (TextWatermark{1, 0x5EED1234u, 4, 30}));
        EXPECT_EQ(TextWatermark::all(), std::vector<TextWatermark>{current});
    }
    // Without a key of its own every build still marks, with the build's key.
    kr::test::ScopedMarkKeys none({.watermarkKey = ""});
    // The empty option writes no watermark file, so current() has to fall back.
    EXPECT_EQ(TextWatermark::current(),
              (TextWatermark{1, kr::MarkKeys::buildWatermarkKey(), 4, 30}));
    EXPECT_EQ(TextWatermark::all(), std::vector<TextWatermark>{TextWatermark::current()});
}
