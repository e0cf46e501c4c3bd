#pragma once

#include <KRNeural/Tokenizer.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::neural {

// The special-token layout of a Whisper tokenizer, read from its added tokens
// rather than assumed: the ids differ between checkpoints (large-v3 adds a
// language and moves every later token by one; English-only models start
// them one lower).
struct WhisperSpecialTokens {
    TokenId endOfText = 0;
    TokenId startOfTranscript = 0;
    TokenId translate = 0;
    TokenId transcribe = 0;
    TokenId startOfLm = 0;
    TokenId startOfPrevious = 0;
    // "<|nospeech|>", called "<|nocaptions|>" in older tokenizers.
    TokenId noSpeech = 0;
    TokenId noTimestamps = 0;
    // "<|0.00|>"; timestamp i (0.02 s steps) is timestampBegin + i, up to
    // timestampEnd ("<|30.00|>").
    TokenId timestampBegin = 0;
    TokenId timestampEnd = 0;
    // Language codes ("en", "de", ...) in id order; the first has the id
    // startOfTranscript + 1.
    std::vector<std::pair<std::string, TokenId>> languages;

    // Throws TokenizerError UnsupportedComponent when a token Whisper needs is
    // missing or the timestamps are not consecutive.
    static WhisperSpecialTokens read(const Tokenizer& tokenizer);

    bool isTimestamp(TokenId id) const { return id >= timestampBegin && id <= timestampEnd; }
    double timestampSeconds(TokenId id) const { return (id - timestampBegin) * 0.02; }
    std::optional<TokenId> languageToken(std::string_view code) const;
    std::optional<std::string> languageCode(TokenId id) const;
};

} // namespace kr::neural
