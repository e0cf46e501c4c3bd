#pragma once

// Everything a loaded tokenizer offers, on text that reaches each stage; a
// tokenizer that loaded throws nothing but TokenizerError from any of it.
#include "KRNeural/Tokenizer.h"

#include <string>
#include <vector>

namespace kr::fuzz {

inline void exercise(const kr::neural::Tokenizer& tokenizer) {
    using namespace kr::neural;
    const std::vector<std::string> texts = {"the thing", "<|im_end|> th\xC3\xA9", "  \n\t x1",
                                            "\xFF\xFE", std::string(64, ' ') + "a"};
    for (const auto& text : texts) {
        const auto ids = tokenizer.encode(text, true);
        (void)tokenizer.decode(ids, true);
        (void)tokenizer.encodeTrusted(text);
    }
    const auto size = static_cast<TokenId>(tokenizer.vocabularySize());
    for (TokenId id : {TokenId(-1), TokenId(0), size - 1, size, size + 1})
        (void)tokenizer.decode(std::vector<TokenId>{id}, false);
    try {
        (void)tokenizer.applyChatTemplate(std::vector<ChatMessage>{{"system", "s"}, {"user", "u"}},
                                          {true, false});
    } catch (const TokenizerError&) {
    }
    (void)tokenizer.eosTokenId();
    (void)tokenizer.bosTokenId();
}

} // namespace kr::fuzz
