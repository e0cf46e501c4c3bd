/*
 * Turns the text of a model folder's config.json, and of generation_config.json when there is one,
 * into a checked ModelConfig. fromFolder reads both files and hands their text to parse, which
 * works on strings alone and so needs no disk. The model family is settled first, because a later
 * default depends on it, and the size relations are checked once the sizes they compare are known.
 * A value that breaks a rule ends the load with a NeuralError naming the key, so a returned config
 * has passed the checks here.
 */
#include "KRNeural/ModelConfig.h"

#include "ConfigJson.h"
#include "KRNeural/Error.h"
#include "ReadFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kr::neural {

namespace {

using config_json::parseObject;
using config_json::positiveInt;
using nlohmann::json;

// The fallback covers only an absent key. One that is present but null, zero, negative or not a
// number throws instead of silently taking the default.
double positiveNumber(const json& config, const char* key, double fallback) {
    auto it = config.find(key);
    if (it == config.end())
        return fallback;
    if (!it->is_number() || it->get<double>() <= 0)
        throw NeuralError(std::string("config.json: \"") + key + "\" is not a positive number");
    return it->get<double>();
}

// Appends to ids instead of replacing them, so calls for several files merge. With 5 in the first
// file and [5, 7] in the second, ids ends as 5, 7. An absent or null key adds nothing.
void collectEos(const json& config, const char* file, std::vector<std::int32_t>& ids) {
    auto it = config.find("eos_token_id");
    if (it == config.end() || it->is_null())
        return;
    auto add = [&](const json& v) {
        // An unsigned value above the int64 range turns negative in the conversion, so the test
        // against zero refuses it too.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 ||
            v.get<std::int64_t>() > INT32_MAX)
            throw NeuralError(std::string(file) + ": invalid eos_token_id");
        const auto id = static_cast<std::int32_t>(v.get<std::int64_t>());
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    if (it->is_array()) {
        for (const auto& v : *it)
            add(v);
    } else {
        add(*it);
    }
}

} // namespace

ModelConfig ModelConfig::parse(const std::string& configJson, const std::string& generationConfig) {
    const json config = parseObject(configJson, "config.json");
    ModelConfig c;
    auto type = config.find("model_type");
    if (type == config.end() || !type->is_string())
        throw NeuralError("config.json: \"model_type\" is missing");
    c.modelType = type->get<std::string>();
    if (c.modelType == "qwen2")
        c.family = DecoderFamily::Qwen2;
    else if (c.modelType == "qwen3")
        c.family = DecoderFamily::Qwen3;
    else
        throw NeuralError("config.json: unsupported model_type \"" + c.modelType + "\"");

    c.hiddenSize = positiveInt(config, "hidden_size", 1 << 16);
    c.intermediateSize = positiveInt(config, "intermediate_size", 1 << 18);
    c.layerCount = positiveInt(config, "num_hidden_layers", 1024);
    c.headCount = positiveInt(config, "num_attention_heads", 1024);
    // Without its own key, each attention head has its own key/value head.
    c.kvHeadCount = config.contains("num_key_value_heads")
                        ? positiveInt(config, "num_key_value_heads", 1024)
                        : c.headCount;
    c.vocabSize = positiveInt(config, "vocab_size", 1 << 24);
    c.maxPositions = positiveInt(config, "max_position_embeddings", 1 << 22);
    // An explicit head_dim wins and need not equal hidden_size / num_attention_heads; null counts
    // as absent. Otherwise the size is derived: 896 over 14 heads gives 64.
    if (config.contains("head_dim") && !config["head_dim"].is_null()) {
        c.headDim = positiveInt(config, "head_dim", 1024);
    } else {
        if (c.hiddenSize % c.headCount != 0)
            throw NeuralError("config.json: hidden_size is not a multiple of num_attention_heads");
        c.headDim = c.hiddenSize / c.headCount;
    }
    // Rotary embeddings turn the components of a head in pairs, so an odd one would have no
    // partner.
    if (c.headDim % 2 != 0)
        throw NeuralError("config.json: the head dimension must be even for rotary embeddings");
    // Each key/value head serves an equal group of query heads: 14 heads over 2 give groups of 7.
    if (c.headCount % c.kvHeadCount != 0)
        throw NeuralError(
            "config.json: num_attention_heads is not a multiple of num_key_value_heads");
    c.ropeTheta = positiveNumber(config, "rope_theta", 10000.0);
    c.rmsNormEps = positiveNumber(config, "rms_norm_eps", 1e-6);
    // Any rope_scaling other than null is refused, whatever its kind; the lookup serves only the
    // message. When both keys hold strings, "type" is the one reported.
    if (auto it = config.find("rope_scaling"); it != config.end() && !it->is_null()) {
        std::string kind = "unknown";
        if (it->is_object()) {
            for (const char* key : {"rope_type", "type"})
                if (it->contains(key) && (*it)[key].is_string())
                    kind = (*it)[key].get<std::string>();
        }
        throw NeuralError("config.json: unsupported rope_scaling \"" + kind + "\"");
    }
    if (auto it = config.find("tie_word_embeddings"); it != config.end()) {
        if (!it->is_boolean())
            throw NeuralError("config.json: \"tie_word_embeddings\" is not a boolean");
        c.tieWordEmbeddings = it->get<bool>();
    }
    // The family gives the default, and only a boolean attention_bias overrides it.
    c.attentionBias = c.family == DecoderFamily::Qwen2;
    if (auto it = config.find("attention_bias"); it != config.end() && it->is_boolean())
        c.attentionBias = it->get<bool>();
    c.quantization = config_json::quantization(config);
    collectEos(config, "config.json", c.eosTokenIds);
    if (!generationConfig.empty())
        collectEos(parseObject(generationConfig, "generation_config.json"),
                   "generation_config.json", c.eosTokenIds);
    return c;
}

ModelConfig ModelConfig::fromFolder(const std::filesystem::path& folder) {
    const auto configPath = folder / "config.json";
    std::error_code ec;
    // The error_code overload makes a failed lookup count as a missing file instead of throwing a
    // filesystem exception.
    if (!std::filesystem::exists(configPath, ec))
        throw NeuralError("no config.json in " + folder.string());
    const auto generationPath = folder / "generation_config.json";
    // Stays empty when the optional file is absent, which parse takes as nothing to merge.
    std::string generation;
    if (std::filesystem::exists(generationPath, ec))
        generation = readWholeFile(generationPath);
    return parse(readWholeFile(configPath), generation);
}

} // namespace kr::neural
