/*
 * Turns PCM buffers of any supported format into mono float at the processing rate. convert()
 * reduces the input to one channel and feeds it to a soxr resampler that lives on between calls,
 * so consecutive buffers join without a seam. The resampler holds back some samples, which makes a
 * call's output shorter or longer than its input suggests; flush() must follow the last buffer to
 * obtain the rest. A change of input format flushes the old resampler and starts another.
 */
#include "KRAudioCapture/AudioFormatConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <soxr.h>
#include <utility>

namespace kr {

namespace {

// One sample of any supported format as a float in full scale ±1.
float sampleAt(const std::byte* p, SampleFormat f) {
    switch (f) {
    case SampleFormat::uint8:
        // Unsigned samples are centred on 128: 0 becomes -1, 128 becomes 0 and 255 becomes about
        // 0.992.
        return (float(std::to_integer<uint8_t>(*p)) - 128.f) / 128.f;
    case SampleFormat::int16: {
        int16_t v;
        // Copied rather than cast, since the bytes carry no promise of alignment or type.
        std::memcpy(&v, p, sizeof v);
        return float(v) / 32768.f;
    }
    case SampleFormat::int32: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case SampleFormat::float32: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SampleFormat::float64: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return float(v);
    }
    }
    return 0.f;
}

// Whether only the first channel is to be kept: several discrete inputs of an
// interface, in planar float, are not mixed; the first input is the one heard.
bool keepsOnlyFirstChannel(const PCMBuffer& b) {
    const AudioFormat& f = b.format();
    // The null check stands in for a float32 test; other sample formats are averaged even when
    // their inputs are discrete.
    return f.channelCount >= 2 && b.frameLength() >= 1 &&
           f.layout == ChannelLayout::discreteInOrder && !f.interleaved &&
           b.floatChannelData(0) != nullptr;
}

// The input as one channel of floats at its own rate: the discrete rule above,
// otherwise the mean of all channels.
std::vector<float> monoSamples(const PCMBuffer& b) {
    const AudioFormat& f = b.format();
    const uint32_t n = b.frameLength();
    // Starts at zero, because the planar branches add each channel onto it.
    std::vector<float> mono(n);
    if (keepsOnlyFirstChannel(b)) {
        std::memcpy(mono.data(), b.floatChannelData(0), n * sizeof(float));
        return mono;
    }
    const uint32_t channels = f.channelCount;
    const uint32_t bps = f.bytesPerSample();
    if (f.sampleFormat == SampleFormat::float32 && !f.interleaved) {
        for (uint32_t c = 0; c < channels; ++c) {
            const float* src = b.floatChannelData(c);
            for (uint32_t i = 0; i < n; ++i)
                mono[i] += src[i];
        }
    } else if (f.interleaved) {
        // One pointer walks the whole plane, passing each frame's channels in turn before going on
        // to the next frame.
        const std::byte* p = b.plane(0);
        for (uint32_t i = 0; i < n; ++i) {
            float sum = 0.f;
            for (uint32_t c = 0; c < channels; ++c, p += bps)
                sum += sampleAt(p, f.sampleFormat);
            mono[i] = sum;
        }
    } else {
        for (uint32_t c = 0; c < channels; ++c) {
            const std::byte* p = b.plane(c);
            for (uint32_t i = 0; i < n; ++i, p += bps)
                mono[i] += sampleAt(p, f.sampleFormat);
        }
    }
    // Divides the sums by the channel count, so inputs within ±1 stay there: 0.5 and -0.1 sum to
    // 0.4 and give 0.2.
    if (channels > 1) {
        const float scale = 1.f / float(channels);
        for (float& v : mono)
            v *= scale;
    }
    return mono;
}

} // namespace

// Owns the soxr handle, so deleting this object releases it.
struct AudioFormatConverter::Resampler {
    soxr_t soxr = nullptr;
    ~Resampler() { soxr_delete(soxr); }
};

const char* AudioFormatConverter::ConversionError::what() const noexcept {
    switch (code_) {
    case Code::couldNotCreateConverter:
        return "couldNotCreateConverter";
    case Code::couldNotAllocateBuffer:
        return "couldNotAllocateBuffer";
    case Code::conversionFailed:
        return "conversionFailed";
    }
    return "ConversionError";
}

const AudioFormat& AudioFormatConverter::outputFormat() {
    static const AudioFormat format{sampleRate, 1, SampleFormat::float32, false,
                                    ChannelLayout::unspecified};
    return format;
}

AudioFormatConverter::AudioFormatConverter() = default;

// Samples still held by the resampler are lost here unless flush() was called before.
AudioFormatConverter::~AudioFormatConverter() {
    delete resampler_;
}

namespace {

// Runs the resampler until it has taken all `n` input samples (or, with no
// input, until it has given out everything it holds), appending to `out`.
void drive(soxr_t s, const float* in, size_t n, std::vector<float>& out, size_t estimate) {
    size_t taken = 0;
    // The bound keeps a resampler that makes no progress from looping without end.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        // The estimate only sets the size of each round; output beyond it is fetched in further
        // rounds.
        const size_t room = std::max<size_t>(estimate, 256);
        const size_t base = out.size();
        out.resize(base + room);
        size_t idone = 0;
        size_t odone = 0;
        // A null input tells soxr that the signal has ended, after which it gives out its
        // remaining samples.
        const soxr_error_t err =
            in ? soxr_process(s, in + taken, n - taken, &idone, out.data() + base, room, &odone)
               : soxr_process(s, nullptr, 0, nullptr, out.data() + base, room, &odone);
        out.resize(base + odone);
        if (err)
            throw AudioFormatConverter::ConversionError(
                AudioFormatConverter::ConversionError::Code::conversionFailed, err);
        taken += idone;
        // Having taken all input is not enough: a completely filled block may mean more output is
        // waiting, so another round runs. With room for 256, an output of 256 continues and 200
        // stops. When draining, only an empty round ends it.
        if (in ? (taken >= n && odone < room) : odone == 0)
            return;
    }
}

} // namespace

// Returns whatever the resampler has ready, which can be no frames at all for a short buffer.
PCMBuffer AudioFormatConverter::convert(const PCMBuffer& buffer) {
    const AudioFormat& out = outputFormat();
    const AudioFormat& in = buffer.format();
    std::vector<float> produced;

    if (!resampler_ || !inputFormat_ || *inputFormat_ != in) {
        // The comparison is negated so that a NaN rate is refused along with zero and negative
        // ones.
        if (!(in.sampleRate > 0) || !std::isfinite(in.sampleRate) || in.channelCount == 0)
            throw ConversionError(ConversionError::Code::couldNotCreateConverter);
        soxr_error_t err = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        // Created before the old resampler is touched, so a failure here leaves the old one
        // usable. One channel is enough, as mixing happens first.
        soxr_t s = soxr_create(in.sampleRate, sampleRate, 1, &err, &io, &q, nullptr);
        if (err || !s) {
            soxr_delete(s);
            throw ConversionError(ConversionError::Code::couldNotCreateConverter);
        }
        // The old format's tail goes to the front of this call's output, keeping the samples in
        // time order. flush() also deletes the old resampler, so the assignment below replaces a
        // null pointer.
        if (resampler_)
            produced = flush();
        resampler_ = new Resampler{s};
        inputFormat_ = in;
    }

    const double estimate =
        std::ceil(outputFramesFor(double(buffer.frameLength()), in.sampleRate)) + 32;
    const std::vector<float> mono = monoSamples(buffer);
    if (!mono.empty())
        drive(resampler_->soxr, mono.data(), mono.size(), produced, size_t(estimate));

    // The output can exceed the estimate, for instance when it includes an old tail, so the larger
    // of the two sets the capacity.
    auto result = PCMBuffer::make(out, uint32_t(std::max<size_t>(produced.size(), estimate)));
    if (!result)
        throw ConversionError(ConversionError::Code::couldNotAllocateBuffer);
    if (!produced.empty())
        std::memcpy(result->floatChannelData(0), produced.data(), produced.size() * sizeof(float));
    result->setFrameLength(uint32_t(produced.size()));
    return std::move(*result);
}

std::vector<float> AudioFormatConverter::convertToSamples(const PCMBuffer& buffer) {
    PCMBuffer out = convert(buffer);
    const float* data = out.floatChannelData(0);
    if (out.frameLength() == 0 || !data)
        return {};
    return std::vector<float>(data, data + out.frameLength());
}

// Ends the signal and returns the samples still held, or nothing when no resampler exists. The
// next convert() starts afresh.
std::vector<float> AudioFormatConverter::flush() {
    std::vector<float> tail;
    if (!resampler_)
        return tail;
    // Detached before draining, so that even if drive() throws, the converter holds no
    // half-drained resampler.
    Resampler* r = std::exchange(resampler_, nullptr);
    inputFormat_.reset();
    try {
        drive(r->soxr, nullptr, 0, tail, 1024);
    } catch (...) {
        delete r;
        throw;
    }
    delete r;
    return tail;
}

} // namespace kr
