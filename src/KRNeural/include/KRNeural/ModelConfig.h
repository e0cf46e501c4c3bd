#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr::neural {

struct QuantizationConfig {
    int groupSize = 64;
    int bits = 4;
};

enum class DecoderFamily {
    Qwen2, // biases on the q/k/v projections
    Qwen3, // per-head RMS norms on queries and keys
};

// The decoder's shape and options as config.json gives them, checked for
// consistency so that the loader can rely on every relation it uses.
struct ModelConfig {
    std::string modelType;
    DecoderFamily family = DecoderFamily::Qwen2;
    int hiddenSize = 0;
    int intermediateSize = 0;
    int layerCount = 0;
    int headCount = 0;
    int kvHeadCount = 0;
    int headDim = 0;
    int vocabSize = 0;
    int maxPositions = 0;
    double ropeTheta = 10000.0;
    double rmsNormEps = 1e-6;
    bool tieWordEmbeddings = false;
    bool attentionBias = false;
    std::optional<QuantizationConfig> quantization;
    // End-of-sequence ids of config.json and generation_config.json together,
    // without duplicates, in the order first seen.
    std::vector<std::int32_t> eosTokenIds;

    // Reads config.json and, when present, generation_config.json.
    static ModelConfig fromFolder(const std::filesystem::path& folder);
    // `generationConfig` may be empty when the folder has none.
    static ModelConfig parse(const std::string& configJson, const std::string& generationConfig);
};

} // namespace kr::neural
