#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kr {

// The keyed statistical watermark on token identifiers: seeds, per-layer bits
// and the z-score that finds the watermark again. A plain value; every
// operation is pure. Token identifiers enter every hash by their low 32 bits.
struct TextWatermark {
    std::int64_t version = 0;
    std::uint32_t key = 0;
    std::int64_t contextWidth = 0;
    std::int64_t depth = 0;

    friend bool operator==(const TextWatermark&, const TextWatermark&) = default;

    struct Score {
        std::int64_t counted = 0;
        double z = 0;
        bool isMarked() const { return z >= detectionThreshold; }
        friend bool operator==(const Score&, const Score&) = default;
    };

    static constexpr double detectionThreshold = 4.0;

    // The parameter set generation uses: version 1, context of 4 tokens, 30
    // layers, keyed by the watermark key setting (MarkKeys::watermarkKey),
    // which every build has.
    static TextWatermark current();
    // Every parameter set a detector tries.
    static std::vector<TextWatermark> all();

    static std::uint32_t mix(std::uint32_t x);
    std::uint32_t seed(std::span<const std::int64_t> context) const;
    static std::uint32_t layerSeed(std::uint32_t seed, std::int64_t layer);
    static bool bit(std::int64_t token, std::uint32_t layerSeed);
    double weight(std::int64_t layer) const { return static_cast<double>(depth - layer); }
    Score score(std::span<const std::int64_t> tokens) const;
};

} // namespace kr
