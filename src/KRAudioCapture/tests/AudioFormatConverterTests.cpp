/*
 * Feeds synthetic tones through AudioFormatConverter and compares what comes out, sample by
 * sample, with the same tone computed directly at 16 kHz. makeBuffer lays a signal out in the
 * wanted format, convert or convertToSamples takes it block by block, and flush gives what the
 * converter still holds, so a test appends the flushed tail before it judges length or content.
 * Comparing by index makes lost samples and delays show up as errors. Other tests check which
 * channels are mixed, which formats are refused, and that a refused or changed format loses no
 * audio of the running stream.
 */
#include "AudioTestSupport.h"
#include "KRAudioCapture/AudioFormatConverter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace kr;
using Error = AudioFormatConverter::ConversionError;

namespace {

constexpr double pi = 3.14159265358979323846;

AudioFormat planarFloat(double rate, uint32_t channels,
                        ChannelLayout layout = ChannelLayout::speakers) {
    return AudioFormat{rate, channels, SampleFormat::float32, false, layout};
}

// A buffer whose channel c holds signal(c, frameIndex), in any layout.
PCMBuffer makeBuffer(const AudioFormat& f, uint32_t frames, int64_t first,
                     const std::function<float(uint32_t, int64_t)>& signal) {
    // The caller passes the stream position of the first frame, so buffers made with first = 0,
    // 4096, 8192 carry one unbroken signal.
    auto b = PCMBuffer::make(f, frames);
    EXPECT_TRUE(b.has_value());
    const uint32_t bps = f.bytesPerSample();
    for (uint32_t c = 0; c < f.channelCount; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            const float v = signal(c, first + i);
            // Interleaved data lies in plane 0: with 2 channels of 4 bytes, channel 1 of frame 3
            // is at byte (3 * 2 + 1) * 4 = 28. In planar data each channel has its own plane, and
            // the same frame is at byte 3 * 4 = 12.
            std::byte* at = f.interleaved ? b->plane(0) + (size_t(i) * f.channelCount + c) * bps
                                          : b->plane(c) + size_t(i) * bps;
            if (f.sampleFormat == SampleFormat::float32) {
                std::memcpy(at, &v, 4);
            } else if (f.sampleFormat == SampleFormat::int16) {
                const int16_t s = int16_t(std::lrint(v * 32767.f));
                std::memcpy(at, &s, 2);
            }
        }
    }
    b->setFrameLength(frames);
    return std::move(*b);
}

float sine(double hz, double rate, int64_t i, float amp = 0.5f) {
    return amp * float(std::sin(2 * pi * hz * double(i) / rate));
}

} // namespace

TEST(AudioFormatConverter, ResamplesAStreamWithoutSeamsAndFlushesItsTail) {
    AudioFormatConverter conv;
    const AudioFormat f = planarFloat(48000, 2);
    std::vector<float> out;
    int64_t in = 0;
    for (int block = 0; block < 40; ++block) {
        PCMBuffer b =
            makeBuffer(f, 4096, in, [](uint32_t, int64_t i) { return sine(440, 48000, i); });
        in += 4096;
        PCMBuffer o = conv.convert(b);
        if (block == 0) {
            EXPECT_EQ(o.frameCapacity(), 1398u); // ceil(1365.33) + 32
        }
        EXPECT_EQ(o.format(), AudioFormatConverter::outputFormat());
        out.insert(out.end(), o.floatChannelData(0), o.floatChannelData(0) + o.frameLength());
    }
    const auto tail = conv.flush();
    out.insert(out.end(), tail.begin(), tail.end());
    // 40 blocks of 4096 frames are 163840 frames, a third of which is 54613.33, so only 54613 or
    // 54614 samples pass.
    EXPECT_NEAR(double(out.size()), double(in) / 3.0, 1.0);
    // Aligned, seamless: the output is the same tone sampled at 16 kHz.
    double worst = 0;
    // A shift by a single sample would already fail: 440 Hz at 16 kHz moves 0.17 rad per sample,
    // up to 0.086 at amplitude 0.5, against a limit of 0.002. The 200 samples at each end are left
    // out so that edge effects do not count.
    for (size_t i = 200; i + 200 < out.size(); ++i)
        worst = std::max(worst, std::abs(double(out[i]) - sine(440, 16000, int64_t(i))));
    EXPECT_LT(worst, 2e-3);
    // The first flush must leave nothing behind that a second one could return.
    EXPECT_TRUE(conv.flush().empty());
}

TEST(AudioFormatConverter, KeepsTheFirstOfDiscreteInputsAndMixesEverythingElse) {
    // Channel 0 carries a tone; the others carry loud, different tones.
    auto signal = [](uint32_t c, int64_t i) {
        // Channels 1 to 3 are at 1700, 2400 and 3100 Hz and louder than channel 0, so mixing them
        // in moves the result far from the 300 Hz tone.
        return c == 0 ? sine(300, 16000, i) : sine(1000.0 + 700.0 * c, 16000, i, 0.9f);
    };
    // Gives the largest distance from channel 0's tone, leaving out 500 samples at each end. Each
    // format gets a new converter, so no stream state carries over from one case to the next.
    auto run = [&](AudioFormat f) {
        AudioFormatConverter conv;
        std::vector<float> out = conv.convertToSamples(makeBuffer(f, 16000, 0, signal));
        const auto tail = conv.flush();
        out.insert(out.end(), tail.begin(), tail.end());
        double err = 0;
        for (size_t i = 500; i + 500 < out.size(); ++i)
            err = std::max(err, std::abs(double(out[i]) - sine(300, 16000, int64_t(i))));
        return err;
    };
    EXPECT_LT(run(planarFloat(16000, 4, ChannelLayout::discreteInOrder)), 2e-3);
    struct Case {
        const char* name;
        AudioFormat format;
    };
    // Each case differs from the format tested above in one property: layout, interleaving or
    // sample type. One such difference is enough for the channels to be mixed.
    const Case mixed[] = {
        {"speaker layout", planarFloat(16000, 4, ChannelLayout::speakers)},
        {"interleaved discrete",
         AudioFormat{16000, 4, SampleFormat::float32, true, ChannelLayout::discreteInOrder}},
        {"16-bit discrete",
         AudioFormat{16000, 4, SampleFormat::int16, false, ChannelLayout::discreteInOrder}},
    };
    for (const auto& c : mixed)
        EXPECT_GT(run(c.format), 0.1) << c.name;
    // One discrete channel is simply mono.
    EXPECT_LT(run(planarFloat(16000, 1, ChannelLayout::discreteInOrder)), 2e-3);
}

TEST(AudioFormatConverter, InterleavedIntegerStereoBecomesTheMeanOfItsChannels) {
    AudioFormatConverter conv;
    // Channel 1 is silent, so the mean of both is channel 0 at half height: a peak of 0.25 instead
    // of 0.5.
    const AudioFormat f{16000, 2, SampleFormat::int16, true, ChannelLayout::speakers};
    auto out = conv.convertToSamples(makeBuffer(
        f, 8000, 0, [](uint32_t c, int64_t i) { return c == 0 ? sine(200, 16000, i) : 0.f; }));
    const auto tail = conv.flush();
    out.insert(out.end(), tail.begin(), tail.end());
    // Input and output rate are equal here, so the count must match exactly. The fatal check also
    // keeps the loop below, which reads up to index 7500, inside the vector.
    ASSERT_EQ(out.size(), 8000u);
    for (size_t i = 500; i < 7500; i += 97)
        EXPECT_NEAR(out[i], 0.5f * sine(200, 16000, int64_t(i)), 2e-3);
}

TEST(AudioFormatConverter, RejectsImpossibleFormatsAndKeepsItsStream) {
    AudioFormatConverter conv;
    const AudioFormat good = planarFloat(32000, 1);
    auto first = conv.convertToSamples(
        makeBuffer(good, 3200, 0, [](uint32_t, int64_t i) { return sine(100, 32000, i); }));
    for (AudioFormat bad :
         {planarFloat(0, 1), planarFloat(16000, 0), planarFloat(NAN, 1), planarFloat(-8000, 2)}) {
        // For the entry with zero channels a valid mono buffer is made instead, so that the fatal
        // check holds for all four entries; the loop moves on before using it.
        auto buffer = PCMBuffer::make(bad.channelCount ? bad : planarFloat(16000, 1), 160);
        ASSERT_TRUE(buffer.has_value());
        // A zero-channel buffer cannot even be made; a rate of 0 can.
        if (bad.channelCount == 0) {
            EXPECT_FALSE(PCMBuffer::make(bad, 160).has_value());
            continue;
        }
        buffer->setFrameLength(160);
        // A normal return reaches ADD_FAILURE, so a rate that is silently accepted fails the test
        // too.
        try {
            conv.convert(*buffer);
            ADD_FAILURE() << "rate " << bad.sampleRate;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), Error::Code::couldNotCreateConverter);
        }
    }
    // The earlier stream goes on seamlessly.
    auto second = conv.convertToSamples(
        makeBuffer(good, 3200, 3200, [](uint32_t, int64_t i) { return sine(100, 32000, i); }));
    auto tail = conv.flush();
    first.insert(first.end(), second.begin(), second.end());
    first.insert(first.end(), tail.begin(), tail.end());
    // 3200 + 3200 frames at 32 kHz give 3200 samples at 16 kHz. Had a refused buffer reset the
    // stream or added its own 160 frames, it would show in this count or as a seam in the tone.
    ASSERT_EQ(first.size(), 3200u);
    for (size_t i = 100; i + 100 < first.size(); i += 37)
        EXPECT_NEAR(first[i], sine(100, 16000, int64_t(i)), 2e-3);
}

TEST(AudioFormatConverter, AFormatChangeKeepsTheEarlierStreamsTail) {
    AudioFormatConverter conv;
    size_t total = 0;
    // Each block is 0.1 s, 4410 frames at 44.1 kHz or 4800 at 48 kHz, and should give about 1600
    // samples. The format changes on each pass and flush runs only once at the end, so the tails
    // of the five earlier streams have to come out of the convertToSamples calls.
    for (int i = 0; i < 6; ++i) {
        const AudioFormat f = i % 2 ? planarFloat(48000, 2) : planarFloat(44100, 1);
        total += conv.convertToSamples(makeBuffer(f, uint32_t(f.sampleRate / 10), 0,
                                                  [](uint32_t, int64_t) { return 0.1f; }))
                     .size();
    }
    total += conv.flush().size();
    // The tolerance of 6 allows one sample of rounding per block.
    EXPECT_NEAR(double(total), 6 * 1600.0, 6.0);
    // This buffer has room for 16 frames, but no frame length was set, and it must convert to no
    // samples.
    auto empty = PCMBuffer::make(planarFloat(48000, 2), 16);
    EXPECT_TRUE(conv.convertToSamples(*empty).empty());
}
