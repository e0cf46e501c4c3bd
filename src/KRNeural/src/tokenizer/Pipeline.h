#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The text stages in front of BPE: Unicode normalization and pre-tokenization
// by the model's own split pattern. Their exact behaviour decides which ids a
// text gets, so they follow the tokenizer file precisely or refuse it.
namespace kr::neural::tokenizer {

enum class NormalForm { NFC, NFD, NFKC, NFKD };

// Throws TokenizerError UnsupportedComponent when ICU has no such normalizer.
std::string normalize(std::string_view validUtf8, NormalForm form);

// A compiled pre-tokenizer pattern (PCRE2, UTF and Unicode properties).
class SplitPattern {
public:
    // Throws TokenizerError MalformedFile when the pattern does not compile.
    explicit SplitPattern(std::string_view pattern);
    ~SplitPattern();
    SplitPattern(const SplitPattern&) = delete;
    SplitPattern& operator=(const SplitPattern&) = delete;

    // Splits valid UTF-8 into the matches and the gaps between them, in order
    // ("isolated" behaviour); nothing of the text is dropped.
    void splitIsolated(std::string_view text, std::vector<std::string>& out) const;

private:
    struct Code;
    std::unique_ptr<Code> code_;
};

std::string quoteLiteral(std::string_view literal);

// The split pattern of GPT-2 style byte-level pre-tokenization.
inline constexpr std::string_view byteLevelPattern =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

} // namespace kr::neural::tokenizer
