/*
 * Looks up the ids of Whisper's control tokens in a tokenizer and checks the id layout that the
 * decoder's arithmetic relies on. read either returns a fully filled struct or throws
 * TokenizerError, so a tokenizer of another kind is rejected before decoding starts. The language
 * list it collects is what languageToken and languageCode search, one by code and the other by id.
 */
#include "KRNeural/TokenizerWhisper.h"

namespace kr::neural {

namespace {

// Returns the id of the first name the tokenizer knows, so the order is one of preference. The
// list must not be empty, as the error quotes its first entry.
TokenId required(const Tokenizer& tokenizer, std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        if (const auto id = tokenizer.tokenToId(name)) {
            return *id;
        }
    }
    throw TokenizerError(TokenizerErrorCode::UnsupportedComponent,
                         "not a Whisper tokenizer: no " + std::string(*names.begin()));
}

} // namespace

WhisperSpecialTokens WhisperSpecialTokens::read(const Tokenizer& tokenizer) {
    WhisperSpecialTokens t;
    t.endOfText = required(tokenizer, {"<|endoftext|>"});
    t.startOfTranscript = required(tokenizer, {"<|startoftranscript|>"});
    t.translate = required(tokenizer, {"<|translate|>"});
    t.transcribe = required(tokenizer, {"<|transcribe|>"});
    t.startOfLm = required(tokenizer, {"<|startoflm|>"});
    t.startOfPrevious = required(tokenizer, {"<|startofprev|>"});
    t.noSpeech = required(tokenizer, {"<|nospeech|>", "<|nocaptions|>"});
    t.noTimestamps = required(tokenizer, {"<|notimestamps|>"});
    t.timestampBegin = required(tokenizer, {"<|0.00|>"});
    t.timestampEnd = required(tokenizer, {"<|30.00|>"});
    // 1500 steps of 0.02 s make 30 s, so a time follows from an id's distance to timestampBegin. A
    // missing neighbour token fails the comparison too.
    if (t.timestampEnd != t.timestampBegin + 1500 ||
        tokenizer.idToToken(t.timestampBegin + 1) != "<|0.02|>") {
        throw TokenizerError(TokenizerErrorCode::UnsupportedComponent,
                             "Whisper timestamp tokens are not consecutive 0.02 s steps");
    }
    // Language tokens sit between start-of-transcript and the task tokens.
    for (TokenId id = t.startOfTranscript + 1; id < t.translate; ++id) {
        const auto token = tokenizer.idToToken(id);
        if (!token || token->size() < 5 || !token->starts_with("<|") || !token->ends_with("|>")) {
            throw TokenizerError(TokenizerErrorCode::UnsupportedComponent,
                                 "unexpected token among the Whisper language tokens");
        }
        // Strips the two characters at each end: <|en|> has 6, so 2 are kept from position 2,
        // giving en.
        t.languages.emplace_back(token->substr(2, token->size() - 4), id);
    }
    return t;
}

std::optional<TokenId> WhisperSpecialTokens::languageToken(std::string_view code) const {
    for (const auto& [name, id] : languages) {
        if (name == code) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> WhisperSpecialTokens::languageCode(TokenId id) const {
    for (const auto& [name, tokenId] : languages) {
        if (tokenId == id) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace kr::neural
