#pragma once

// The real Qwen tokenizer of the shared fixtures as a model folder, for the
// tests that have to count or encode text the way the shipped model does.

#include <filesystem>
#include <string>

namespace kr::test {

// A folder holding tokenizer.json and tokenizer_config.json of the Qwen
// tokenizer `variant` ("qwen2": Qwen2.5's config, "qwen3": Qwen3's). The
// fixtures keep the vocabulary, merges and configuration the models ship;
// tokenizer.json, too large to keep, is assembled from them the way the
// models' own tokenizer.json is laid out. Made once per build tree and reused
// by every test process.
std::filesystem::path qwenTokenizerFolder(const std::string& variant);

} // namespace kr::test
