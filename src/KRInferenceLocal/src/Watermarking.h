#pragma once

#include "KRMarks/TextWatermark.h"
#include "KRNeural/Generation.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

namespace kr::local {

// Array forms of the watermark: for many candidate tokens at once they compute
// exactly what TextWatermark's scalar forms compute for one.
namespace watermark_arrays {

// The seed of the position after `context` (oldest first); the key itself when
// the context is empty.
std::uint32_t seed(const TextWatermark& w, std::span<const std::int32_t> context);

// depth x k bits, row l holding bit(candidate j, layerSeed(seed, l)) at column j.
std::vector<std::uint8_t> bits(const TextWatermark& w, std::span<const std::int32_t> candidates,
                               std::uint32_t seed);

// Moves probability towards the candidates whose bits are 1, layer 0 first.
// Works in double precision; every layer's factor is clamped to [0, 2] and the
// distribution renormalised, so rounding can never leave a negative, NaN or
// unnormalised probability. `p` must hold the candidates' probabilities.
void tournament(const TextWatermark& w, std::span<double> p,
                std::span<const std::int32_t> candidates, std::uint32_t seed);

} // namespace watermark_arrays

// The logit processor that writes the watermark while the model samples: at
// every step whose context is full, the next token is drawn from the
// tournament distribution over the 256 most likely candidates. A context after
// which this generation already drew a token is left unmarked (the candidates
// keep their plain probabilities), just as scoring counts each context once.
class Watermarking : public neural::LogitProcessor {
public:
    static constexpr std::size_t candidateCount = 256;

    // `temperature` is the sampler's; 0 (greedy sampling) leaves nothing to
    // reweight, so the step keeps only the most likely token.
    Watermarking(std::shared_ptr<neural::LogitProcessor> inner, TextWatermark watermark,
                 float temperature);

    void prime(std::span<const std::int32_t> promptTokens) override;
    void process(std::span<float> logits) override;
    void didSample(std::int32_t token) override;

    const std::deque<std::int32_t>& context() const { return context_; }
    const std::unordered_set<std::uint32_t>& seeds() const { return seeds_; }

private:
    std::vector<std::int32_t> contextTokens() const;
    // Fills candidates_ with the indices of the k largest logits (NaN ranks
    // as minus infinity), in no particular order.
    void selectCandidates(std::span<const float> logits, std::size_t k);

    std::shared_ptr<neural::LogitProcessor> inner_;
    TextWatermark watermark_;
    float temperature_;
    std::deque<std::int32_t> context_;
    std::unordered_set<std::uint32_t> seeds_;
    // Per-step work buffers, kept so that decoding does not allocate per token.
    std::vector<std::int32_t> candidates_;
    std::vector<double> probabilities_;
    std::vector<float> sample_;
};

} // namespace kr::local
