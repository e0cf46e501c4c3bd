/*
 * Plays a scripted speech model to the decoding loop: decode() hands silence to decodeRecording
 * with a ScriptedSource, whose feed() answers each token with logits built from the plan for the
 * current window and attempt. beginWindow has to come first, then resetSequence, then feed,
 * because feed uses the attempt number and the list of sampled tokens that the reset set up.
 */
#include "WhisperScript.h"

#include <KRNeural/WhisperModel.h>

namespace kr::test::whisper {

namespace {
const std::filesystem::path tokenizerFolder = KR_FIXTURES_DIR "/tokenizers/whisper/hf-whisper-tiny";
}

const neural::Tokenizer& tokenizer() {
    static const neural::Tokenizer t = neural::Tokenizer::loadFromFolder(tokenizerFolder);
    return t;
}

const neural::WhisperSpecialTokens& specials() {
    static const neural::WhisperSpecialTokens s = neural::WhisperSpecialTokens::read(tokenizer());
    return s;
}

TokenId ts(double seconds) {
    // Timestamps are 0.02 s apart and the added 0.5 rounds to the nearest step: 1.0 s gives 50.5,
    // cut to 50.
    return specials().timestampBegin + static_cast<TokenId>(seconds / 0.02 + 0.5);
}

std::vector<TokenId> words(const std::string& text) {
    return tokenizer().encode(text, false);
}

std::vector<TokenId> cat(std::initializer_list<std::vector<TokenId>> parts) {
    std::vector<TokenId> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void ScriptedSource::beginWindow(const float*, std::size_t, std::int64_t seekFrames) {
    seek_ = seekFrames;
    windows.push_back(seekFrames);
    // Starts at -1 so that the first resetSequence makes it attempt 0.
    attempts[seekFrames] = -1;
}

void ScriptedSource::resetSequence() {
    ++attempts[seek_];
    fed_.clear();
    sampledPerAttempt.emplace_back();
}

std::vector<float> ScriptedSource::feed(TokenId token) {
    fed_.push_back(token);
    // The first three tokens fed are the prompt; from the fourth on they are ones the loop
    // sampled.
    if (fed_.size() > 3)
        sampledPerAttempt.back().push_back(token);
    else
        prompt = fed_;
    const neural::WhisperSpecialTokens& sp = specials();
    std::vector<float> logits(tokenizer().vocabularySize(), -30.0f);
    const Plan plan = script(seek_, attempts[seek_]);
    if (fed_.size() == 1) { // after start-of-transcript: language and silence
        logits[*sp.languageToken("de")] = 5;
        logits[*sp.languageToken("en")] = 4;
        logits[sp.noSpeech] = plan.noSpeechLogit;
        return logits;
    }
    if (fed_.size() < 3)
        return logits;
    // The third token fed gives index 0, the first planned token; past the plan's end the target
    // is end-of-text.
    const std::size_t index = fed_.size() - 3;
    const TokenId target = index < plan.tokens.size() ? plan.tokens[index] : sp.endOfText;
    logits[target] = 10;
    const int spread = index == 0 && plan.spreadFirstOnly ? plan.spreadFirstOnly : plan.spread;
    // The first token is a timestamp: its competitors are later ones.
    const TokenId rivals = index == 0 ? target + 1 : 1000;
    // The rivals sit just under the target's 10, so a greedy pick still follows the plan at the
    // first token, yet with a spread of 3 each of the four candidates holds only about a quarter
    // of the probability.
    for (int i = 0; i < spread; ++i)
        logits[rivals + i] = 9.999f;
    return logits;
}

neural::WhisperResult decode(ScriptedSource& source, double seconds,
                             const neural::WhisperDecodingOptions& options) {
    std::vector<float> audio(static_cast<std::size_t>(seconds * neural::whisper_audio::sampleRate),
                             0.0f);
    return neural::decodeRecording(source, tokenizer(), specials(), audio.data(), audio.size(),
                                   options);
}

} // namespace kr::test::whisper
