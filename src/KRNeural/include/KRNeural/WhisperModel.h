#pragma once

#include <KRNeural/KVCache.h>
#include <KRNeural/ModelConfig.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kr::neural {

class ThreadPool;

// The shape of an encoder-decoder speech model as its config.json gives it.
struct WhisperConfig {
    int melBins = 80;
    int modelSize = 0;
    int encoderLayers = 0;
    int decoderLayers = 0;
    int encoderHeads = 0;
    int decoderHeads = 0;
    int encoderFfn = 0;
    int decoderFfn = 0;
    int sourcePositions = 1500;
    int targetPositions = 448;
    int vocabSize = 0;
    std::optional<QuantizationConfig> quantization;

    static WhisperConfig fromFolder(const std::filesystem::path& folder);
    static WhisperConfig parse(const std::string& configJson);
};

// The audio front end: 16 kHz samples to the log-mel frames the encoder reads.
namespace whisper_audio {
// The rate the model was trained at. It is the application's processing rate
// too, but this library stands on its own and states the model's rate itself.
constexpr int sampleRate = 16000;
constexpr int fftSize = 400;
constexpr int hopLength = 160;
constexpr int windowSamples = 30 * sampleRate;          // one 30 s window
constexpr int windowFrames = windowSamples / hopLength; // 3000 mel frames
constexpr int fftBins = fftSize / 2 + 1;

// Mel filter bank (melBins x 201), Slaney mel scale with area normalisation.
std::vector<float> melFilters(int melBins);
// Log-mel of `frameCount` frames starting at sample `first` of `samples`
// (samples beyond the end read as zeros, as if the audio were padded with
// silence), layout melBins x frameCount. The dynamic range is clipped to 8
// (log10 units) below the maximum of these frames, then scaled as the model
// was trained.
std::vector<float> logMel(const float* samples, std::size_t count, std::size_t first,
                          int frameCount, int melBins, ThreadPool& pool);
} // namespace whisper_audio

// An encoder-decoder speech model on the runtime's kernels: weights stay as
// loaded (quantized in the mapping, or converted to floats once).
class WhisperModel {
public:
    static std::unique_ptr<WhisperModel> load(const std::filesystem::path& folder,
                                              ThreadPool& pool);
    // The same with the folder's config.json already read.
    static std::unique_ptr<WhisperModel> load(const std::filesystem::path& folder,
                                              WhisperConfig config, ThreadPool& pool);
    ~WhisperModel();
    WhisperModel(const WhisperModel&) = delete;
    WhisperModel& operator=(const WhisperModel&) = delete;

    const WhisperConfig& config() const { return config_; }
    std::size_t weightBytes() const;

    // Encoder output (sourcePositions x modelSize) of one window of
    // melBins x 2*sourcePositions log-mel frames.
    std::vector<float> encode(const float* mel) const;

    // One decoding sequence against one encoded window: the cross-attention
    // keys and values are computed once, the self-attention cache grows per
    // token.
    class Sequence {
    public:
        // Feeds `tokens` and returns the logits of the last one (vocabSize).
        std::vector<float> feed(const std::vector<std::int32_t>& tokens);
        // Forgets the fed tokens; the cross-attention cache is kept.
        void reset();

    private:
        friend class WhisperModel;
        const WhisperModel* model_ = nullptr;
        // Per layer: heads x source x headDim, in F16: every decoding step
        // reads all of them, and at full precision they were a quarter of the
        // bytes a step streams.
        std::vector<std::vector<std::uint16_t>> crossKeys_;
        std::vector<std::vector<std::uint16_t>> crossValues_; // the same
        KVCache self_;
    };
    Sequence startSequence(const std::vector<float>& encoded) const;

    struct Weights;

private:
    WhisperModel() = default;
    WhisperConfig config_;
    std::unique_ptr<Weights> w_;
    ThreadPool* pool_ = nullptr;
};

} // namespace kr::neural
