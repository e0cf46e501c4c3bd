/*
 * Steers sampling with keyed pseudorandom bits so that the drawn tokens carry a watermark. In each
 * step process runs the wrapped processor, selects the largest logits, turns them into
 * probabilities, reweights those layer by layer and writes them back as logits. didSample then
 * records the seed of the context just used and slides the window. prime starts a generation by
 * resetting both the context and the recorded seeds, so it has to come before the first step.
 */
#include "Watermarking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kr::local {

namespace watermark_arrays {

namespace {

// The MurmurHash3 finalizer over a whole array; written as a plain loop over
// 32-bit lanes so that the compiler vectorises it.
void mixAll(std::uint32_t* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t v = x[i];
        v ^= v >> 16;
        v *= 0x85EBCA6Bu;
        v ^= v >> 13;
        v *= 0xC2B2AE35u;
        v ^= v >> 16;
        x[i] = v;
    }
}

std::vector<std::uint32_t> layerSeeds(const TextWatermark& w, std::uint32_t seed) {
    std::vector<std::uint32_t> seeds(static_cast<std::size_t>(std::max<std::int64_t>(w.depth, 0)));
    // Counting from l + 1 gives layer 0 a nonzero multiplier; with l alone its input would be the
    // bare seed.
    for (std::size_t l = 0; l < seeds.size(); ++l)
        seeds[l] = (static_cast<std::uint32_t>(l + 1) * 0x9E3779B9u) ^ seed;
    mixAll(seeds.data(), seeds.size());
    return seeds;
}

} // namespace

std::uint32_t seed(const TextWatermark& w, std::span<const std::int32_t> context) {
    std::uint32_t s = w.key;
    // Each token is folded into the result of the one before it, so callers must pass the context
    // oldest first.
    for (std::int32_t t : context)
        s = TextWatermark::mix(s ^ static_cast<std::uint32_t>(t));
    return s;
}

std::vector<std::uint8_t> bits(const TextWatermark& w, std::span<const std::int32_t> candidates,
                               std::uint32_t seed) {
    const auto seeds = layerSeeds(w, seed);
    const std::size_t k = candidates.size();
    std::vector<std::uint8_t> out(seeds.size() * k);
    std::vector<std::uint32_t> row(k);
    for (std::size_t l = 0; l < seeds.size(); ++l) {
        for (std::size_t j = 0; j < k; ++j)
            row[j] = static_cast<std::uint32_t>(candidates[j]) ^ seeds[l];
        mixAll(row.data(), k);
        // The top bit of the mixed value becomes the 0 or 1. Rows lie one after another: with k =
        // 256, layer 2 and candidate 5 are stored at index 517.
        for (std::size_t j = 0; j < k; ++j)
            out[l * k + j] = static_cast<std::uint8_t>(row[j] >> 31);
    }
    return out;
}

void tournament(const TextWatermark& w, std::span<double> p,
                std::span<const std::int32_t> candidates, std::uint32_t seed) {
    const std::size_t k = candidates.size();
    // A size mismatch leaves p untouched, as the loops below index p and the bit rows by the same
    // j.
    if (w.depth <= 0 || k == 0 || p.size() != k)
        return;
    const auto g = bits(w, candidates, seed);
    const auto depth = static_cast<std::size_t>(w.depth);
    for (std::size_t l = 0; l < depth; ++l) {
        const std::uint8_t* row = g.data() + l * k;
        // The expectation is the probability mass whose bit is 1. For p = {0.5, 0.3, 0.2} and bits
        // {1, 0, 0} it is 0.5, the factors are 1.5, 0.5 and 0.5, and p becomes {0.75, 0.15, 0.1},
        // which still sums to 1. If all bits agree, every factor is 1 and the layer changes
        // nothing.
        double expected = 0;
        for (std::size_t j = 0; j < k; ++j)
            expected += row[j] ? p[j] : 0.0;
        expected = std::clamp(expected, 0.0, 1.0);
        double total = 0;
        for (std::size_t j = 0; j < k; ++j) {
            // In exact arithmetic the factor lies in [0, 2]; the clamp keeps a
            // rounded expectation from ever making it negative.
            const double factor = std::clamp(1.0 + (row[j] ? 1.0 : 0.0) - expected, 0.0, 2.0);
            p[j] *= factor;
            total += p[j];
        }
        // Written as a negation so that a NaN total stops here as well.
        if (!(total > 0) || !std::isfinite(total))
            return; // cannot happen with a valid distribution; keep what we have
        const double inverse = 1.0 / total;
        for (std::size_t j = 0; j < k; ++j)
            p[j] *= inverse;
    }
}

} // namespace watermark_arrays

// A NaN, infinite, zero or negative temperature is stored as 0, which selects the greedy branch in
// process and keeps the division there away from zero. The inner processor may be null.
Watermarking::Watermarking(std::shared_ptr<neural::LogitProcessor> inner, TextWatermark watermark,
                           float temperature)
    : inner_(std::move(inner)), watermark_(watermark),
      temperature_(std::isfinite(temperature) && temperature > 0 ? temperature : 0.0f) {}

void Watermarking::prime(std::span<const std::int32_t> promptTokens) {
    if (inner_)
        inner_->prime(promptTokens);
    context_.clear();
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(watermark_.contextWidth, 0));
    // Only the prompt's tail counts: 10 tokens with a width of 4 start at index 6. A shorter
    // prompt leaves the context partly filled, and process changes nothing of its own until
    // didSample has filled it.
    const std::size_t start = promptTokens.size() > width ? promptTokens.size() - width : 0;
    context_.assign(promptTokens.begin() + static_cast<std::ptrdiff_t>(start), promptTokens.end());
    seeds_.clear();
}

std::vector<std::int32_t> Watermarking::contextTokens() const {
    // The seed function takes a span, which needs contiguous memory that a deque does not offer.
    return {context_.begin(), context_.end()};
}

void Watermarking::selectCandidates(std::span<const float> logits, std::size_t k) {
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    auto value = [&](std::int32_t i) {
        const float v = logits[static_cast<std::size_t>(i)];
        // Only NaN differs from itself. Mapping it to minus infinity gives nth_element the
        // consistent ordering it requires.
        return v == v ? v : minusInfinity;
    };
    auto better = [&](std::int32_t a, std::int32_t b) { return value(a) > value(b); };
    const std::size_t n = logits.size();
    candidates_.clear();

    // On a large vocabulary, a threshold taken from a sample keeps a few
    // times k entries, and only those are ranked; most of the vocabulary
    // then costs one comparison.
    constexpr std::size_t samples = 4096;
    if (n >= 4 * samples) {
        sample_.clear();
        const std::size_t stride = n / samples;
        for (std::size_t i = 0; i < samples; ++i) {
            const float v = logits[i * stride];
            sample_.push_back(v == v ? v : minusInfinity);
        }
        // For n = 151,936 and k = 256 the rank is 27 + 8 = 35, so the threshold is the 36th
        // largest of 4,096 samples and roughly 1,300 entries should pass. The added 8 gives some
        // margin against sampling noise, and the minimum keeps the rank inside the sample.
        const std::size_t rank = std::min(samples - 1, 4 * k * samples / n + 8);
        std::nth_element(sample_.begin(), sample_.begin() + static_cast<std::ptrdiff_t>(rank),
                         sample_.end(), std::greater<float>());
        const float threshold = sample_[rank];
        // A threshold of minus infinity would filter out nothing, so that case falls through to
        // the full ranking.
        if (threshold > minusInfinity) {
            // Blocks are tested with a branch-free maximum first: few of them
            // hold an entry at or above the threshold.
            constexpr std::size_t block = 64;
            for (std::size_t b = 0; b < n; b += block) {
                const std::size_t e = std::min(n, b + block);
                float m = minusInfinity;
                for (std::size_t i = b; i < e; ++i)
                    m = logits[i] > m ? logits[i] : m;
                if (!(m >= threshold))
                    continue;
                for (std::size_t i = b; i < e; ++i)
                    if (logits[i] >= threshold)
                        candidates_.push_back(static_cast<std::int32_t>(i));
            }
        }
        // Once k or more entries reach the threshold, the k largest are among them, so apart from
        // ties the shortcut selects what a full ranking would.
        if (candidates_.size() < k)
            candidates_.clear(); // an unlucky sample: rank the whole vocabulary
    }
    if (candidates_.empty()) {
        candidates_.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            candidates_[i] = static_cast<std::int32_t>(i);
    }
    if (candidates_.size() > k) {
        std::nth_element(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(k),
                         candidates_.end(), better);
        candidates_.resize(k);
    }
}

void Watermarking::process(std::span<float> logits) {
    if (inner_)
        inner_->process(logits);
    // The wrapped processor has already run, so a step without a full context still gets its
    // changes but no watermark.
    if (static_cast<std::int64_t>(context_.size()) != watermark_.contextWidth || logits.empty())
        return;
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    // NaN is never a candidate: it compares false, so it ranks as minus infinity.
    auto value = [&](std::int32_t i) {
        const float v = logits[static_cast<std::size_t>(i)];
        return v == v ? v : minusInfinity;
    };
    // Never more than the vocabulary holds, so selectCandidates leaves exactly k entries and the
    // loops below can index them up to k.
    const std::size_t k = std::min(logits.size(), candidateCount);

    selectCandidates(logits, k);

    float best = minusInfinity;
    std::size_t bestIndex = 0;
    for (std::size_t j = 0; j < k; ++j)
        if (value(candidates_[j]) > best) {
            best = value(candidates_[j]);
            bestIndex = j;
        }
    if (best == minusInfinity)
        return; // nothing can be drawn; the sampler reports it

    probabilities_.assign(k, 0.0);
    if (temperature_ == 0.0f) {
        // Greedy sampling draws the largest logit whatever the weights: a
        // one-hot distribution is a fixed point of every tournament layer.
        probabilities_[bestIndex] = 1.0;
    } else {
        double total = 0;
        const double inverse = 1.0 / static_cast<double>(temperature_);
        // Subtracting the best logit makes the largest exponent 0, so finite logits cannot
        // overflow and the total is at least 1. Logits 3 and 1 at temperature 2 give 1 and 0.368,
        // hence probabilities of about 0.73 and 0.27.
        for (std::size_t j = 0; j < k; ++j) {
            const float v = value(candidates_[j]);
            const double e =
                v == minusInfinity ? 0.0 : std::exp((static_cast<double>(v) - best) * inverse);
            probabilities_[j] = e;
            total += e;
        }
        for (auto& q : probabilities_)
            q /= total;
        const auto context = contextTokens();
        const std::uint32_t s = watermark_arrays::seed(watermark_, context);
        if (!seeds_.contains(s))
            watermark_arrays::tournament(watermark_, probabilities_, candidates_, s);
    }

    // Everything outside the candidates becomes impossible to draw. Multiplying the logarithm by
    // the temperature cancels the sampler's own division: q = 0.25 at temperature 2 is written as
    // -2.77, which divided by 2 and exponentiated is 0.25 again.
    std::fill(logits.begin(), logits.end(), minusInfinity);
    const double scale = temperature_ == 0.0f ? 1.0 : static_cast<double>(temperature_);
    for (std::size_t j = 0; j < k; ++j) {
        const double q = probabilities_[j];
        logits[static_cast<std::size_t>(candidates_[j])] =
            q > 0 ? static_cast<float>(std::log(q) * scale) : minusInfinity;
    }
}

void Watermarking::didSample(std::int32_t token) {
    if (inner_)
        inner_->didSample(token);
    const auto width = watermark_.contextWidth;
    // The seed must be taken before the new token enters the context, since it has to equal the
    // one process computed for this draw. With a width of 0 the empty context recurs, so only the
    // first draw after prime can be marked.
    if (static_cast<std::int64_t>(context_.size()) == width)
        seeds_.insert(watermark_arrays::seed(watermark_, contextTokens()));
    if (width <= 0)
        return;
    context_.push_back(token);
    while (static_cast<std::int64_t>(context_.size()) > width)
        context_.pop_front();
}

} // namespace kr::local
