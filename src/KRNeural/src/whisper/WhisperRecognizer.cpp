/*
 * Turns a speech model folder into a recognizer and runs mono samples or a WAV file through it.
 * Loading reads the tokenizer and the model's configuration first, because the thread count and
 * the vocabulary check depend on them. Each transcription wraps the loaded model and thread pool
 * in a short-lived logit source and hands it to the decoding routine, which drives it window by
 * window. Audio files first pass through a WAV reader that averages the channels and resamples to
 * the rate the mel step works at.
 */
#include "KRNeural/WhisperRecognizer.h"

#include "KRNeural/CpuBudget.h"
#include "KRNeural/Error.h"
#include "KRNeural/ThreadPool.h"
#include "KRNeural/WhisperModel.h"
#include "ReadFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kr::neural {

namespace {

// Logits from the model: one encoder pass per window, the cross-attention
// cache kept across the window's fallback attempts.
class ModelSource : public WhisperLogitSource {
public:
    // Holds references only, so the model and pool must outlive the source; transcribe() keeps it
    // on its stack.
    ModelSource(const WhisperModel& model, ThreadPool& pool) : model_(model), pool_(pool) {}

    // Must run before resetSequence() or feed(), which dereference an optional that stays empty
    // until here. The seek position counts mel frames, so multiplying by the hop length gives the
    // sample to start from.
    void beginWindow(const float* samples, std::size_t count, std::int64_t seekFrames) override {
        const auto mel = whisper_audio::logMel(
            samples, count, static_cast<std::size_t>(seekFrames) * whisper_audio::hopLength,
            whisper_audio::windowFrames, model_.config().melBins, pool_);
        // Replaces the previous window's sequence, so nothing decoded there carries over through
        // it.
        sequence_.emplace(model_.startSequence(model_.encode(mel.data())));
    }
    void resetSequence() override { sequence_->reset(); }
    std::vector<float> feed(TokenId token) override { return sequence_->feed({token}); }

private:
    const WhisperModel& model_;
    ThreadPool& pool_;
    std::optional<WhisperModel::Sequence> sequence_;
};

} // namespace

WhisperRecognizer::WhisperRecognizer(Tokenizer tokenizer) : tokenizer_(std::move(tokenizer)) {}
WhisperRecognizer::~WhisperRecognizer() = default;

std::unique_ptr<WhisperRecognizer> WhisperRecognizer::create(const WhisperRecognizerConfig& c) {
    if (!c.modelFolder)
        throw NeuralError("no model folder for the speech model \"" +
                          c.modelName.value_or("(unnamed)") +
                          "\", and models are never downloaded");
    const std::filesystem::path& folder = *c.modelFolder;
    // With an error code, a path that cannot be examined counts as no directory and ends in the
    // NeuralError below, not in a filesystem_error.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw NeuralError("the speech model folder " + folder.string() + " does not exist");
    std::unique_ptr<WhisperRecognizer> r(new WhisperRecognizer(Tokenizer::loadFromFolder(folder)));
    r->specials_ = WhisperSpecialTokens::read(r->tokenizer_);
    WhisperConfig config = WhisperConfig::fromFolder(folder);
    unsigned threads = c.threads;
    // Zero asks for an automatic count; any other value is used as given. A model size of 512 with
    // 16 usable CPUs gives 8 threads, with 2 usable CPUs 2, and a size of 128 gives 1.
    if (threads == 0) {
        // Narrow models spend more on waking workers than on arithmetic, most
        // of all on a busy machine; wide ones use the cores, up to the point
        // where memory bandwidth, not arithmetic, bounds a decoder step.
        // Counted from the CPUs the process may use, not the machine's: on
        // two allowed CPUs eight threads spend most of their time queued.
        threads = config.modelSize < 256 ? 1 : std::min(usableCpus(), 8u);
    }
    r->pool_ = std::make_unique<ThreadPool>(threads);
    r->model_ = WhisperModel::load(folder, std::move(config), *r->pool_);
    // The last timestamp id must itself be a valid index into the logits, so equality fails too:
    // an end id of 100 needs a vocabulary of at least 101.
    if (static_cast<std::size_t>(r->model_->config().vocabSize) <=
        static_cast<std::size_t>(r->specials_.timestampEnd))
        throw NeuralError(
            "the speech model's vocabulary does not cover its tokenizer's timestamps");
    return r;
}

int WhisperRecognizer::maxTokenContext() const {
    return model_->config().targetPositions / 2;
}

std::vector<WhisperResult> WhisperRecognizer::transcribe(std::span<const float> samples,
                                                         const WhisperDecodingOptions& options,
                                                         std::stop_token stop) {
    ModelSource source(*model_, *pool_);
    return {decodeRecording(source, tokenizer_, specials_, samples.data(), samples.size(), options,
                            std::move(stop))};
}

std::vector<WhisperResult> WhisperRecognizer::transcribe(const std::filesystem::path& audioPath,
                                                         const WhisperDecodingOptions& options,
                                                         std::stop_token stop) {
    const std::vector<float> samples = readWav16k(audioPath);
    return transcribe(std::span<const float>(samples), options, std::move(stop));
}

namespace {
// Copies the bytes because a field inside the file buffer need not be aligned for a direct read.
// The caller makes sure that four bytes are there.
std::uint32_t u32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t u16(const char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
} // namespace

std::vector<float> readWav16k(const std::filesystem::path& path) {
    // Regular files only, and no more than a WAV's 32-bit sizes can describe:
    // a FIFO is refused instead of waited on, a device instead of read on.
    const std::string bytes = readWholeFile(path, wavFileLimits::maxFileBytes);
    const auto fail = [&](const std::string& why) {
        return NeuralError("the audio file " + path.string() + " " + why);
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw fail("is not a WAV file");
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const char* data = nullptr;
    std::size_t dataSize = 0;
    // Walks the chunks, which may come in any order. The condition guarantees a full 8-byte chunk
    // header, so the subtraction for the body length cannot wrap below zero.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.data() + at;
        const std::size_t size = u32(chunk + 4);
        // A declared size can run past the end of the file; only the bytes present are used.
        const std::size_t body = std::min(size, bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && body >= 16) {
            format = u16(chunk + 8);
            channels = u16(chunk + 10);
            rate = u32(chunk + 12);
            bits = u16(chunk + 22);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format, 24 bytes into the body, hence the need for 26.
            if (format == 0xFFFE && body >= 26)
                format = u16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = body;
        }
        // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    const bool pcm16 = format == 1 && bits == 16;
    const bool float32 = format == 3 && bits == 32;
    // Refusing zero channels here also keeps the frame size below from being a zero divisor.
    if (!data || channels == 0 || !(pcm16 || float32))
        throw fail("is not 16-bit PCM or 32-bit float audio");
    if (rate < wavFileLimits::minRate || rate > wavFileLimits::maxRate)
        throw fail("has a sample rate of " + std::to_string(rate) + " Hz, outside " +
                   std::to_string(wavFileLimits::minRate) + " to " +
                   std::to_string(wavFileLimits::maxRate) + " Hz");
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * bits / 8;
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, 4 bytes a frame, give 2
    // frames.
    const std::size_t frames = dataSize / frameBytes;
    // The frames at 16 kHz, counted before anything is allocated for them.
    const double step = static_cast<double>(rate) / whisper_audio::sampleRate;
    const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / step);
    if (outFrames > wavFileLimits::maxSamples)
        throw fail("is longer than " +
                   std::to_string(wavFileLimits::maxSamples / whisper_audio::sampleRate / 3600) +
                   " hours");
    // Averages the channels of one frame. 16-bit values are scaled by 32768, so -32768 becomes
    // -1.0 and 16384 becomes 0.5.
    const auto frame = [&](std::size_t f) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            const char* p = data + f * frameBytes + c * bits / 8;
            if (pcm16) {
                sum += static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
            } else {
                float v;
                std::memcpy(&v, p, 4);
                sum += v;
            }
        }
        return sum / static_cast<float>(channels);
    };
    std::vector<float> out(outFrames);
    if (rate == whisper_audio::sampleRate) {
        for (std::size_t f = 0; f < frames; ++f)
            out[f] = frame(f);
        return out;
    }
    // Linear interpolation: enough for speech recognition, which only needs
    // the band below 8 kHz.
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Computed from the index, not summed up, so rounding errors do not accumulate. From 8 kHz
        // the step is 0.5, and output 3 lies at 1.5, halfway between frames 1 and 2.
        const double pos = static_cast<double>(i) * step;
        const auto j = static_cast<std::size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(j));
        const float a = frame(j);
        // The last frame has no successor and is held: 4 frames at 8 kHz give 8 outputs, and the
        // one at 3.5 repeats frame 3.
        const float b = j + 1 < frames ? frame(j + 1) : a;
        out[i] = a + (b - a) * frac;
    }
    return out;
}

} // namespace kr::neural
