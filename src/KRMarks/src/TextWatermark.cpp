/*
 * Scores how strongly a token sequence carries a keyed watermark. Each token's preceding context
 * is hashed with the key into a seed, that seed is varied per layer, and the token hashed with it
 * gives one bit per layer. score() adds these bits as weighted votes and returns a normalised sum,
 * near zero for unrelated text.
 */
#include "KRMarks/TextWatermark.h"

#include "KRMarks/MarkKeys.h"

#include <cassert>
#include <cmath>
#include <unordered_set>

namespace kr {

namespace {

std::uint32_t low32(std::int64_t token) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(token));
}

} // namespace

TextWatermark TextWatermark::current() {
    return TextWatermark{1, MarkKeys::watermarkKey(), 4, 30};
}

std::vector<TextWatermark> TextWatermark::all() {
    return {current()};
}

std::uint32_t TextWatermark::mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

std::uint32_t TextWatermark::seed(std::span<const std::int64_t> context) const {
    std::uint32_t s = key;
    for (std::int64_t t : context)
        s = mix(s ^ low32(t));
    return s;
}

// Counts layers from 1, because a multiplier of 0 would leave layer 0 with just mix(seed).
std::uint32_t TextWatermark::layerSeed(std::uint32_t seed, std::int64_t layer) {
    std::int64_t n = 0;
    [[maybe_unused]] const bool overflow = __builtin_add_overflow(layer, 1, &n);
    assert(!overflow);
    return mix((low32(n) * 0x9E3779B9u) ^ seed);
}

bool TextWatermark::bit(std::int64_t token, std::uint32_t layerSeed) {
    return (mix(low32(token) ^ layerSeed) >> 31) != 0;
}

TextWatermark::Score TextWatermark::score(std::span<const std::int64_t> tokens) const {
    const auto n = static_cast<std::int64_t>(tokens.size());
    if (contextWidth < 0 || contextWidth >= n || depth <= 0)
        return {};
    std::unordered_set<std::uint32_t> seen;
    double sum = 0;
    for (std::int64_t i = contextWidth; i < n; ++i) {
        const std::uint32_t s = seed(tokens.subspan(static_cast<size_t>(i - contextWidth),
                                                    static_cast<size_t>(contextWidth)));
        // A repeated context would repeat the same votes, so it counts once; contexts are compared
        // by their 32-bit seed.
        if (!seen.insert(s).second)
            continue;
        for (std::int64_t l = 0; l < depth; ++l) {
            const double half = 0.5 * static_cast<double>(depth - l);
            sum += bit(tokens[static_cast<size_t>(i)], layerSeed(s, l)) ? half : -half;
        }
    }
    const auto counted = static_cast<std::int64_t>(seen.size());
    if (counted == 0)
        return {};
    double q = 0;
    for (std::int64_t k = 1; k <= depth; ++k)
        q += static_cast<double>(k) * static_cast<double>(k);
    // A fair vote of ±k/2 has variance k²/4, so this divides by the standard deviation; at depth
    // 30, q is 9455.
    return {counted, sum / std::sqrt(q * static_cast<double>(counted) * 0.25)};
}

} // namespace kr
