/*
 * Gives sample sizes and allocates PCM buffers, whose storage is one plane for interleaved audio
 * or one per channel otherwise.
 */
#include "KRAudioCapture/AudioFormat.h"

#include <limits>
#include <new>

namespace kr {

uint32_t AudioFormat::bytesPerSample() const {
    switch (sampleFormat) {
    case SampleFormat::uint8:
        return 1;
    case SampleFormat::int16:
        return 2;
    case SampleFormat::int32:
    case SampleFormat::float32:
        return 4;
    case SampleFormat::float64:
        return 8;
    }
    return 4;
}

std::optional<PCMBuffer> PCMBuffer::make(const AudioFormat& format, uint32_t frameCapacity) {
    if (format.channelCount == 0)
        return std::nullopt;
    // For 1,024 stereo int16 frames this is 4,096 bytes in one interleaved plane, or 2,048 bytes
    // in each of two planes.
    const uint64_t perPlane = uint64_t(frameCapacity) * format.bytesPerSample() *
                              (format.interleaved ? format.channelCount : 1);
    const uint32_t planes = format.interleaved ? 1 : format.channelCount;
    // Refuses totals above roughly 32 GiB before trying to allocate them.
    if (perPlane * planes > uint64_t(std::numeric_limits<uint32_t>::max()) * 8)
        return std::nullopt;
    PCMBuffer b;
    b.format_ = format;
    b.capacity_ = frameCapacity;
    try {
        // The planes start zeroed, which is silence for the signed and float formats but not for
        // uint8, whose midpoint is 128.
        b.planes_.assign(planes, std::vector<std::byte>(perPlane));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return b;
}

// Null unless the samples are planar float32 and the channel exists, so callers can use it as a
// format test.
float* PCMBuffer::floatChannelData(uint32_t channel) {
    if (format_.sampleFormat != SampleFormat::float32 || format_.interleaved ||
        channel >= planes_.size())
        return nullptr;
    return reinterpret_cast<float*>(planes_[channel].data());
}

const float* PCMBuffer::floatChannelData(uint32_t channel) const {
    return const_cast<PCMBuffer*>(this)->floatChannelData(channel);
}

} // namespace kr
