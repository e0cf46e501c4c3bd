/*
 * Returns the path of a finished tokenizer folder, building it only when none with a
 * tokenizer.json exists yet. The fixture texts are read, combined into one JSON document and
 * written to a staging folder, which is then renamed to the final name. Other processes therefore
 * see the folder whole or not at all, without a lock. A missing fixture throws before the rename.
 */
#include "QwenTokenizerFolder.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace kr::test {

namespace {

using nlohmann::json;

const std::filesystem::path tokenizerFixtures = KR_FIXTURES_DIR "/tokenizers";

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Vocabulary and merges come from the qwen2 fixture whatever the variant; only the added tokens
// depend on `config`.
std::string qwenTokenizerJson(const json& config) {
    json merges = json::array();
    std::istringstream lines(readText(tokenizerFixtures / "qwen2/merges.txt"));
    for (std::string line; std::getline(lines, line);) {
        // The version header and blank lines are not merge rules and would be taken for some if
        // kept.
        if (!line.empty() && !line.starts_with("#version"))
            merges.push_back(line);
    }
    json added = json::array();
    for (const auto& [id, entry] : config.at("added_tokens_decoder").items()) {
        json token = entry;
        // The config keys each token by its id as text, while the list form wants a number inside
        // the entry: "7": {...} becomes {..., "id": 7}. A key that does not start with a number
        // throws.
        token["id"] = std::stoi(id);
        added.push_back(token);
    }
    const json byteLevel = {{"type", "ByteLevel"},
                            {"add_prefix_space", false},
                            {"trim_offsets", false},
                            {"use_regex", false}};
    // This step alone cuts the text, each match becoming its own piece; byteLevel has use_regex
    // off so that it only maps bytes and does not cut again.
    const json split = {
        {"type", "Split"},
        {"pattern",
         {{"Regex",
           R"((?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)"}}},
        {"behavior", "Isolated"},
        {"invert", false}};
    const json file = {
        {"version", "1.0"},
        {"truncation", nullptr},
        {"padding", nullptr},
        {"added_tokens", added},
        {"normalizer", {{"type", "NFC"}}},
        {"pre_tokenizer", {{"type", "Sequence"}, {"pretokenizers", {split, byteLevel}}}},
        {"post_processor", byteLevel},
        {"decoder", byteLevel},
        {"model",
         {{"type", "BPE"},
          {"dropout", nullptr},
          {"unk_token", nullptr},
          {"continuing_subword_prefix", ""},
          {"end_of_word_suffix", ""},
          {"fuse_unk", false},
          {"byte_fallback", false},
          {"ignore_merges", false},
          {"vocab", json::parse(readText(tokenizerFixtures / "qwen2/vocab.json"))},
          {"merges", merges}}}};
    return file.dump();
}

} // namespace

std::filesystem::path qwenTokenizerFolder(const std::string& variant) {
    const std::filesystem::path folder =
        std::filesystem::path(KR_BINARY_DIR) / "test-fixtures" / ("tokenizer-" + variant + "-v1");
    // An existing file is returned without comparing its content, so a change to what is assembled
    // needs a new suffix in the folder name.
    if (std::filesystem::exists(folder / "tokenizer.json"))
        return folder;
    // The process id keeps concurrent builders apart, and the shared parent folder keeps the
    // rename within one file system.
    const std::filesystem::path staging = folder.string() + ".tmp" + std::to_string(::getpid());
    std::filesystem::create_directories(staging);
    const std::string config = readText(tokenizerFixtures / variant / "tokenizer_config.json");
    // Each temporary stream closes at the end of its statement, so both files are flushed before
    // the rename.
    std::ofstream(staging / "tokenizer_config.json", std::ios::binary) << config;
    std::ofstream(staging / "tokenizer.json", std::ios::binary)
        << qwenTokenizerJson(json::parse(config));
    std::error_code ec;
    // Renaming onto a folder that already has files fails, so the later process drops its copy and
    // uses the one in place.
    std::filesystem::rename(staging, folder, ec);
    if (ec) // another process was first
        std::filesystem::remove_all(staging);
    return folder;
}

} // namespace kr::test
