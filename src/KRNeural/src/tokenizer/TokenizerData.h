#pragma once

#include "KRNeural/Tokenizer.h"
#include "tokenizer/Pipeline.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kr::neural {

struct Tokenizer::Data {
    struct Merge {
        std::uint32_t rank = 0;
        TokenId result = 0;
    };
    struct PreTokenizerStep {
        std::shared_ptr<tokenizer::SplitPattern> pattern; // null: no split
        bool addPrefixSpace = false;
    };
    enum class Kind : std::uint8_t { None, Vocabulary, Added };

    // Indexed by id: what the id is, its string in tokenizer.json and its bytes.
    std::vector<Kind> kinds;
    std::vector<std::string> keys;
    std::vector<std::string> bytes;
    std::unordered_map<std::string, TokenId> vocabulary; // BPE tokens by key
    std::array<TokenId, 256> byteTokens{};
    std::array<std::string, 256> byteKeys;           // each byte's character in the byte alphabet
    std::unordered_map<std::uint64_t, Merge> merges; // (left << 32 | right)
    bool ignoreMerges = false;

    std::vector<AddedToken> added;
    std::unordered_map<std::string, TokenId> addedByContent;
    std::unordered_map<TokenId, std::size_t> addedIndexById;
    // Added tokens by the first byte of their content, longest first, so that
    // matching takes the longest token at the leftmost position.
    std::array<std::vector<std::size_t>, 256> addedByFirstByte;

    std::vector<tokenizer::NormalForm> normalizers;
    std::vector<PreTokenizerStep> preTokenizers;
    std::vector<TokenId> specialPrefix;
    std::vector<TokenId> specialSuffix;

    std::optional<std::string> bos, eos, unk, pad;

    std::optional<ChatTemplate> chatTemplate;
    std::optional<TokenizerError> chatTemplateError;

    static std::uint64_t pairKey(TokenId left, TokenId right) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(left)) << 32) |
               static_cast<std::uint32_t>(right);
    }
};

namespace tokenizer {

// Builds the tables from the two files' contents; throws TokenizerError.
std::shared_ptr<Tokenizer::Data> loadTokenizerData(std::string_view tokenizerJson,
                                                   std::string_view configJson,
                                                   std::optional<std::string> templateFile);

} // namespace tokenizer

} // namespace kr::neural
