#pragma once

#include "KRMarks/TextWatermark.h"

#include <cstdint>
#include <random>
#include <vector>

namespace kr::test {

// Tokens as a watermarking sampler would pick them: at each position, of a few
// random candidates from a vocabulary of `vocabulary` identifiers, the one
// whose layer bits weigh most.
inline std::vector<std::int64_t> watermarkedTokens(const TextWatermark& w, int count,
                                                   int vocabulary, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::int64_t> tokens;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::int64_t>(tokens.size());
        const auto width = std::min<std::int64_t>(w.contextWidth, n);
        const std::uint32_t s = w.seed(std::span(tokens).subspan(static_cast<size_t>(n - width)));
        std::int64_t best = 0;
        double bestWeight = -1;
        for (int c = 0; c < 4; ++c) {
            const auto t = static_cast<std::int64_t>(rng() % static_cast<unsigned>(vocabulary));
            double weight = 0;
            for (std::int64_t l = 0; l < w.depth; ++l)
                if (TextWatermark::bit(t, TextWatermark::layerSeed(s, l)))
                    weight += w.weight(l);
            if (weight > bestWeight) {
                bestWeight = weight;
                best = t;
            }
        }
        tokens.push_back(best);
    }
    return tokens;
}

} // namespace kr::test
