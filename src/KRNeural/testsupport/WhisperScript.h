#pragma once

// A scripted speech model for the decoding loop: every window and attempt
// answers with planned tokens, so that each rule of the loop (timestamp
// grammar, fallback, silence, seeking) is reached on purpose. Tokens are those
// of the real Whisper tokenizer from the shared fixtures.

#include <KRNeural/Tokenizer.h>
#include <KRNeural/TokenizerWhisper.h>
#include <KRNeural/WhisperRecognizer.h>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace kr::test::whisper {

using neural::TokenId;

const neural::Tokenizer& tokenizer();
const neural::WhisperSpecialTokens& specials();
// The timestamp token of `seconds`.
TokenId ts(double seconds);
// The tokens of `text`, without special tokens.
std::vector<TokenId> words(const std::string& text);
std::vector<TokenId> cat(std::initializer_list<std::vector<TokenId>> parts);

// What the script answers in one attempt of one window.
struct Plan {
    std::vector<TokenId> tokens; // then end-of-text
    float noSpeechLogit = -30;   // at the start-of-transcript position
    // Competitors level with the planned token (minus a hair): a flat,
    // unsure distribution.
    int spread = 0;
    int spreadFirstOnly = 0;
};

// After start-of-transcript it prefers German, then English, and reports
// `noSpeechLogit`; after the prompt it follows the plan.
class ScriptedSource : public neural::WhisperLogitSource {
public:
    // (window start in mel frames, attempt index) -> plan
    std::function<Plan(std::int64_t, int)> script;
    std::vector<std::int64_t> windows;
    std::map<std::int64_t, int> attempts;
    std::vector<std::vector<TokenId>> sampledPerAttempt;
    // The tokens fed before the first sampled one in the latest attempt.
    std::vector<TokenId> prompt;

    void beginWindow(const float*, std::size_t, std::int64_t seekFrames) override;
    void resetSequence() override;
    std::vector<float> feed(TokenId token) override;

private:
    std::int64_t seek_ = 0;
    std::vector<TokenId> fed_;
};

// Decodes `seconds` of silence with the source's logits.
neural::WhisperResult decode(ScriptedSource& source, double seconds,
                             const neural::WhisperDecodingOptions& options = {});

} // namespace kr::test::whisper
