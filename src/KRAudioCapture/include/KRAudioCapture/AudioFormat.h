#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kr {

enum class SampleFormat { uint8, int16, int32, float32, float64 };

// How a multi-channel format names its channels: speaker positions (stereo, 5.1,
// ...), a discrete in-order set of inputs (an audio interface's channels 1..n),
// or nothing known.
enum class ChannelLayout { unspecified, speakers, discreteInOrder };

struct AudioFormat {
    double sampleRate = 0;
    uint32_t channelCount = 0;
    SampleFormat sampleFormat = SampleFormat::float32;
    bool interleaved = false;
    ChannelLayout layout = ChannelLayout::unspecified;

    uint32_t bytesPerSample() const;
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// A block of PCM frames in some format: one plane of interleaved samples, or one
// plane per channel.
class PCMBuffer {
public:
    // Absent when the size cannot be represented or allocated.
    static std::optional<PCMBuffer> make(const AudioFormat& format, uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    uint32_t frameCapacity() const { return capacity_; }
    uint32_t frameLength() const { return length_; }
    // Clamped to the capacity.
    void setFrameLength(uint32_t frames) { length_ = frames < capacity_ ? frames : capacity_; }

    uint32_t planeCount() const { return static_cast<uint32_t>(planes_.size()); }
    std::byte* plane(uint32_t index) { return planes_[index].data(); }
    const std::byte* plane(uint32_t index) const { return planes_[index].data(); }

    // Per-channel float samples; null unless the format is non-interleaved float32.
    float* floatChannelData(uint32_t channel);
    const float* floatChannelData(uint32_t channel) const;

private:
    PCMBuffer() = default;
    AudioFormat format_;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    std::vector<std::vector<std::byte>> planes_;
};

} // namespace kr
