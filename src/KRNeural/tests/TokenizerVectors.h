#pragma once

// The real tokenizer files and expected ids kept beside the project, and the
// readers of the formats those expected ids come in.

#include <KRNeural/Tokenizer.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kr::neural::testing {

inline const std::filesystem::path tokenizerFixtures = KR_FIXTURES_DIR "/tokenizers";

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + path.string());
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline nlohmann::json readJson(const std::filesystem::path& path) {
    return nlohmann::json::parse(readText(path));
}

struct TokenizerVector {
    std::string name;
    std::string text;
    std::vector<TokenId> ids;
    std::optional<std::string> decoded;
};

// llama.cpp's test files of one vocabulary ("qwen2", "gpt-2"): inputs
// separated by a marker line, and one line of ids per input.
inline std::vector<TokenizerVector> llamaCppVectors(const std::string& vocabulary) {
    const std::string stem = "vectors/llama.cpp/ggml-vocab-" + vocabulary + ".gguf";
    const std::string inputs = readText(tokenizerFixtures / (stem + ".inp"));
    const std::string separator = "\n__ggml_vocab_test__\n";
    std::vector<TokenizerVector> out;
    for (std::size_t pos = 0, end; (end = inputs.find(separator, pos)) != std::string::npos;
         pos = end + separator.size()) {
        out.push_back(
            {"llama.cpp #" + std::to_string(out.size()), inputs.substr(pos, end - pos), {}, {}});
    }
    std::istringstream lines(readText(tokenizerFixtures / (stem + ".out")));
    std::size_t index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        std::istringstream numbers(line);
        for (TokenId id = 0; numbers >> id;) {
            out.at(index).ids.push_back(id);
        }
    }
    EXPECT_EQ(index, out.size());
    return out;
}

// A conformance set of swift-transformers: inputs by id, and a baseline of
// expected ids per model, with the decoded text when `withDecoded`.
inline std::vector<TokenizerVector>
conformanceVectors(const std::string& set, const std::string& baseline, bool withDecoded) {
    const auto folder = tokenizerFixtures / "vectors/swift-transformers" / set;
    const nlohmann::json inputs = readJson(folder / "inputs.json");
    std::map<std::string, std::string> texts;
    for (const nlohmann::json& input : inputs.is_array() ? inputs : inputs.at("inputs")) {
        texts[input.at("id")] = input.at("text");
    }
    const nlohmann::json expected = readJson(folder / baseline);
    std::vector<TokenizerVector> out;
    const auto add = [&](const std::string& id, const nlohmann::json& entry) {
        TokenizerVector v{
            set + " " + id, texts.at(id), entry.at("input_ids").get<std::vector<TokenId>>(), {}};
        if (withDecoded) {
            v.decoded = entry.at("decoded_skip_special").get<std::string>();
        }
        out.push_back(std::move(v));
    };
    if (expected.at("entries").is_array()) {
        for (const nlohmann::json& entry : expected.at("entries")) {
            add(entry.at("id"), entry);
        }
    } else {
        for (const auto& [id, entry] : expected.at("entries").items()) {
            add(id, entry);
        }
    }
    return out;
}

} // namespace kr::neural::testing
