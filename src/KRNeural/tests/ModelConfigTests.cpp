/*
 * Checks how ModelConfig::parse turns the text of two JSON files into settings, and what it
 * refuses. The tests start from one accepted configuration, change or erase a few keys, dump it to
 * text and parse that, so a failure points at the changed key. Accepted input is judged by the
 * parsed fields, refused input by a NeuralError.
 */
#include "KRNeural/Error.h"
#include "KRNeural/ModelConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kr::neural {
namespace {

// Parses anew on every call, so a test can edit its object without affecting another's.
nlohmann::json baseConfig() {
    return nlohmann::json::parse(R"({
        "model_type": "qwen2", "hidden_size": 896, "intermediate_size": 4864,
        "num_hidden_layers": 24, "num_attention_heads": 14, "num_key_value_heads": 2,
        "vocab_size": 151936, "max_position_embeddings": 32768, "rope_theta": 1000000.0,
        "rms_norm_eps": 1e-6, "tie_word_embeddings": true, "rope_scaling": null,
        "eos_token_id": 151645, "quantization": {"group_size": 64, "bits": 4}})");
}

TEST(ModelConfig, ReadsAQuantizedQwen2Config) {
    const auto c = ModelConfig::parse(baseConfig().dump(), "");
    EXPECT_EQ(c.family, DecoderFamily::Qwen2);
    // The base has no head_dim, so it is derived: 896 / 14 = 64.
    EXPECT_EQ(c.headDim, 64);
    EXPECT_EQ(c.kvHeadCount, 2);
    EXPECT_TRUE(c.attentionBias);
    EXPECT_TRUE(c.tieWordEmbeddings);
    EXPECT_DOUBLE_EQ(c.ropeTheta, 1e6);
    // Fatal, because the next two lines dereference the optional.
    ASSERT_TRUE(c.quantization);
    EXPECT_EQ(c.quantization->bits, 4);
    EXPECT_EQ(c.quantization->groupSize, 64);
    EXPECT_EQ(c.eosTokenIds, std::vector<std::int32_t>{151645});
}

TEST(ModelConfig, Qwen3TakesItsHeadDimensionAndHasNoBiases) {
    auto j = baseConfig();
    j["model_type"] = "qwen3";
    // Deriving the size would give 896 / 14 = 64, so 128 shows that the key is used.
    j["head_dim"] = 128;
    j.erase("quantization");
    const auto c = ModelConfig::parse(j.dump(), "");
    EXPECT_EQ(c.family, DecoderFamily::Qwen3);
    EXPECT_EQ(c.headDim, 128);
    EXPECT_FALSE(c.attentionBias);
    EXPECT_FALSE(c.quantization);
}

TEST(ModelConfig, JoinsEndOfSequenceIdsOfBothFiles) {
    auto j = baseConfig();
    j["eos_token_id"] = nlohmann::json::array({151645, 151643});
    const auto c =
        ModelConfig::parse(j.dump(), R"({"eos_token_id": [151643, 151644], "bos_token_id": 1})");
    // Ids keep the order of first appearance, and 151643, present in both files, is kept once.
    EXPECT_EQ(c.eosTokenIds, (std::vector<std::int32_t>{151645, 151643, 151644}));
    j.erase("eos_token_id");
    EXPECT_TRUE(ModelConfig::parse(j.dump(), "").eosTokenIds.empty());
}

TEST(ModelConfig, RejectsWhatTheRuntimeCannotRun) {
    struct Case {
        const char* key;
        nlohmann::json value;
        const char* expected;
    };
    // Each row replaces one key of the accepted configuration. A null counts as missing, and 3
    // key/value heads fail because 14 heads leave a remainder of 2.
    const Case cases[] = {
        {"rope_scaling", {{"type", "yarn"}, {"factor", 4.0}}, "unsupported rope_scaling \"yarn\""},
        {"rope_scaling", {{"rope_type", "dynamic"}}, "unsupported rope_scaling \"dynamic\""},
        {"model_type", "llama", "unsupported model_type \"llama\""},
        {"quantization", {{"group_size", 64}, {"bits", 3}}, "unsupported quantization bits 3"},
        {"quantization", {{"group_size", 48}, {"bits", 4}}, "group_size 48"},
        {"num_key_value_heads", 3, "not a multiple of num_key_value_heads"},
        {"hidden_size", nullptr, "\"hidden_size\" is missing"},
        {"hidden_size", -896, "\"hidden_size\" is out of range"},
        {"vocab_size", 1 << 30, "\"vocab_size\" is out of range"},
        {"rope_theta", 0, "\"rope_theta\" is not a positive number"},
        {"tie_word_embeddings", "yes", "not a boolean"},
        {"eos_token_id", "x", "invalid eos_token_id"},
    };
    for (const auto& c : cases) {
        auto j = baseConfig();
        j[c.key] = c.value;
        try {
            ModelConfig::parse(j.dump(), "");
            ADD_FAILURE() << c.key << " accepted";
        } catch (const NeuralError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.key << ": " << e.what();
        }
    }
    // Valid JSON that is no object, then a truncated second file beside a good first one: both
    // must surface as NeuralError.
    EXPECT_THROW(ModelConfig::parse("[]", ""), NeuralError);
    EXPECT_THROW(ModelConfig::parse(baseConfig().dump(), "{"), NeuralError);
}

} // namespace
} // namespace kr::neural
