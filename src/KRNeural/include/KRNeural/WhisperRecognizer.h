#pragma once

#include <KRNeural/Tokenizer.h>
#include <KRNeural/TokenizerWhisper.h>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace kr::neural {

class ThreadPool;
class WhisperModel;

// How a recording is decoded: the one set of decoding options, read by the
// decoding loop (decodeRecording). The defaults are the model's usual rules:
// greedy first, sampling at rising temperatures when the text looks wrong.
struct WhisperDecodingOptions {
    // The task token: translate into English instead of transcribing.
    bool translate = false;
    // None: detected from the first window's language-token logits.
    std::optional<std::string> language;
    // The first attempt's temperature (0: greedy), raised by the increment
    // for each fallback attempt, at most `temperatureFallbackCount` times and
    // never past 1.0.
    double temperature = 0.0;
    double temperatureIncrement = 0.2;
    int temperatureFallbackCount = 5;
    // Most tokens sampled in one window.
    int sampleLength = 224;
    // Candidates a sampling attempt (temperature above 0) draws from.
    int topK = 5;
    // Feeds the language and task tokens after start-of-transcript.
    bool usePrefillPrompt = true;
    // Detects the language when none is given; off, no language token is fed.
    bool detectLanguage = true;
    // Leaves special tokens ("<|0.00|>") out of the segment texts.
    bool skipSpecialTokens = false;
    // Decodes without timestamp tokens: one segment per window.
    bool withoutTimestamps = false;
    // A remainder of audio shorter than this after the first window is not
    // decoded on its own.
    double windowClipTime = 1.0;
    // An attempt falls back to the next temperature when its text compresses
    // better than this (a loop), its average log-probability is below
    // `logProbThreshold` or its first token's below `firstTokenLogProbThreshold`.
    // An attempt whose no-speech probability is above `noSpeechThreshold` never
    // falls back: its window is skipped as silence unless its average
    // log-probability is above `logProbThreshold`. None switches a test off.
    std::optional<double> compressionRatioThreshold = 2.4;
    std::optional<double> logProbThreshold = -1.0;
    std::optional<double> firstTokenLogProbThreshold = -1.5;
    std::optional<double> noSpeechThreshold = 0.6;
    // Seeds the sampler, so that even fallback passes repeat exactly.
    std::uint64_t seed = 0x5eed;

    friend bool operator==(const WhisperDecodingOptions&, const WhisperDecodingOptions&) = default;
};

struct WhisperSegment {
    // With special tokens unless skipSpecialTokens: "<|0.00|> Hello.<|1.20|>".
    std::string text;
    float start = 0;
    float end = 0;
    std::vector<TokenId> tokens;
    double temperature = 0;
    double avgLogProb = 0;
    double compressionRatio = 0;
    double noSpeechProb = 0;
};

struct WhisperResult {
    std::string language; // empty when none was detected or given
    std::vector<WhisperSegment> segments;
};

// Thrown between decoding steps once the stop token asks to stop.
class WhisperCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "transcription cancelled"; }
};

// Where the decoding loop gets its logits: the model, or a script in tests.
class WhisperLogitSource {
public:
    virtual ~WhisperLogitSource();
    // Prepares the 30 s window that starts `seekFrames` mel frames (10 ms
    // each) into the audio; samples past `count` are silence.
    virtual void beginWindow(const float* samples, std::size_t count, std::int64_t seekFrames) = 0;
    // Forgets the tokens fed in this window.
    virtual void resetSequence() = 0;
    // Feeds one token and returns the logits for the next.
    virtual std::vector<float> feed(TokenId token) = 0;
};

// The compression ratio of a decoded text: its bytes over their zlib size.
// Looping text compresses well, so a high ratio flags a failed decode.
double compressionRatio(const std::string& text);

// The masks the model's timestamp grammar imposes on the next token, given
// the tokens sampled so far in this window (without the prompt): timestamps
// come in pairs, never decrease, a segment has a length, and the first
// token is a timestamp. `logits` is modified in place.
void applyTimestampRules(std::vector<float>& logits, std::span<const TokenId> sampled,
                         const WhisperSpecialTokens& specials);

// Decodes a whole recording window by window, seeking by the timestamps.
WhisperResult decodeRecording(WhisperLogitSource& source, const Tokenizer& tokenizer,
                              const WhisperSpecialTokens& specials, const float* samples,
                              std::size_t count, const WhisperDecodingOptions& options,
                              std::stop_token stop = {});

struct WhisperRecognizerConfig {
    // Only used to name the model in errors when there is no folder.
    std::optional<std::string> modelName;
    // The runtime reads models from a folder only; it never downloads one.
    std::optional<std::filesystem::path> modelFolder;
    // 0: chosen by the model's width (one for tiny models, else up to 8).
    unsigned threads = 0;
};

// A loaded speech model with its tokenizer: the recognizer pipeline.
class WhisperRecognizer {
public:
    // Loads the model folder; throws NeuralError or TokenizerError naming
    // what is missing or broken.
    static std::unique_ptr<WhisperRecognizer> create(const WhisperRecognizerConfig& config);
    ~WhisperRecognizer();

    // The decoder's token budget per window: half its context.
    int maxTokenContext() const;

    std::vector<WhisperResult> transcribe(std::span<const float> samples,
                                          const WhisperDecodingOptions& options,
                                          std::stop_token stop = {});
    // A WAV file, as readWav16k reads it.
    std::vector<WhisperResult> transcribe(const std::filesystem::path& audioPath,
                                          const WhisperDecodingOptions& options,
                                          std::stop_token stop = {});

private:
    WhisperRecognizer(Tokenizer tokenizer);
    std::unique_ptr<ThreadPool> pool_;
    std::unique_ptr<WhisperModel> model_;
    Tokenizer tokenizer_;
    WhisperSpecialTokens specials_;
};

// What readWav16k takes: the rates of sampled audio in use, from the
// telephone's to the studio's, and no more audio than the bound below, so that
// a header's rate can never make a small file a large allocation.
namespace wavFileLimits {
inline constexpr std::uint32_t minRate = 8000;
inline constexpr std::uint32_t maxRate = 384000;
// Four hours at 16 kHz (0.9 GB of floats).
inline constexpr std::size_t maxSamples = std::size_t(4) * 3600 * 16000;
// A WAV's sizes are 32-bit.
inline constexpr std::size_t maxFileBytes = std::size_t(4) << 30;
} // namespace wavFileLimits

// Reads a WAV file (16-bit PCM or 32-bit float, any channel count, a rate in
// wavFileLimits) as 16 kHz mono floats. Throws NeuralError: not a regular
// file, not such a WAV, another rate, or longer than wavFileLimits allow.
std::vector<float> readWav16k(const std::filesystem::path& path);

} // namespace kr::neural
