#include "KRAudioCapture/NearFieldGate.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace kr;

namespace {

// Noise of a given RMS level, reproducible.
std::vector<float> noise(size_t n, float rms, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.f, rms);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

std::vector<float> tone(size_t n, float amplitude, double hz = 220) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * float(std::sin(2 * 3.14159265358979 * hz * double(i) / 16000.0));
    return v;
}

// Gain applied per sample, read back from a constant input of 1.
std::vector<float> gainOf(NearFieldGate& g, size_t n) {
    return g.process(std::vector<float>(n, 1.f));
}

} // namespace

TEST(NearFieldGate, SessionSettingsDeriveTheirFrameCounts) {
    const NearFieldGate g = NearFieldGate::makeForSession();
    EXPECT_EQ(g.hangoverFrames(), 30);
    EXPECT_EQ(g.recoveryFrames(), 250);
    EXPECT_EQ(g.primeRemaining(), 50);
    EXPECT_FLOAT_EQ(g.gainStep(), 0.0125f);
    const NearFieldGate tiny(3, 0.18f, 0.6f, 0.005, 0.02f, 0, 0, 0.001);
    EXPECT_EQ(tiny.hangoverFrames(), 1);
    EXPECT_EQ(tiny.recoveryFrames(), 1);
    EXPECT_EQ(tiny.primeRemaining(), 0);
    EXPECT_FLOAT_EQ(tiny.gainStep(), 1.0f);
}

TEST(NearFieldGate, SteadyNoiseIsPassedWhilePrimingThenHeldThenRampedDown) {
    NearFieldGate g = NearFieldGate::makeForSession();
    const auto in = noise(160 * 120, 0.01f);
    const auto out = g.process(in);
    ASSERT_EQ(out.size(), in.size());
    // 50 priming frames and 29 hangover frames pass untouched.
    for (size_t i = 0; i < 160 * 79; ++i)
        ASSERT_EQ(out[i], in[i]) << i;
    // On the 80th frame the gain ramps down, reaching 0.02 within 79 samples.
    const size_t closing = 160 * 79;
    EXPECT_NEAR(out[closing] / in[closing], 1.0f - 0.0125f, 1e-4f);
    for (size_t i = closing + 79; i < out.size(); i += 13)
        EXPECT_NEAR(out[i], in[i] * 0.02f, 1e-6f);
    EXPECT_FALSE(g.isOpen());
    EXPECT_FLOAT_EQ(g.currentGain(), 0.02f);
    EXPECT_TRUE(g.process({}).empty());
}

TEST(NearFieldGate, DigitalSilenceAtTheStartDoesNotPinTheFloorAtZero) {
    NearFieldGate g = NearFieldGate::makeForSession();
    g.process(std::vector<float>(160, 0.f));
    EXPECT_EQ(g.noiseFloor(), 0.f);
    g.process(noise(160 * 200, 0.01f));
    EXPECT_GT(g.noiseFloor(), 0.002f) << "the floor follows the noise again";
    EXPECT_FALSE(g.isOpen()) << "steady noise does not hold the gate open";
    EXPECT_FLOAT_EQ(g.currentGain(), 0.02f);
}

TEST(NearFieldGate, NearTalkerPassesAndAFarTalkerIsTurnedDown) {
    NearFieldGate g = NearFieldGate::makeForSession();
    g.process(noise(160 * 100, 0.001f)); // a quiet room, past priming
    const auto near = g.process(tone(160 * 100, 0.5f));
    EXPECT_TRUE(g.isOpen());
    EXPECT_FLOAT_EQ(g.currentGain(), 1.f);
    EXPECT_NEAR(near.back(), tone(160 * 100, 0.5f).back(), 1e-6f);
    // A voice at 0.05 is well above the floor but below 0.18 x the reference.
    const auto far = g.process(tone(160 * 200, 0.05f, 330));
    EXPECT_FALSE(g.isOpen());
    EXPECT_FLOAT_EQ(g.currentGain(), 0.02f);
    EXPECT_GT(g.rejectingFrames(), 100);
    // After 250 rejected frames the reference falls faster and the far voice
    // eventually passes as the only talker.
    g.process(tone(160 * 400, 0.05f, 330));
    EXPECT_TRUE(g.isOpen());
}

TEST(NearFieldGate, FramesStartAtEachCallsFirstSampleAndTheGainCarriesOver) {
    auto run = [](const std::vector<size_t>& cuts) {
        NearFieldGate g(3, 0.18f, 0.6f, 0.3, 0.02f, 0.005, 0.0, 2.5);
        std::vector<float> in = noise(160 * 10, 0.001f, 3);
        const auto loud = tone(160 * 10, 0.5f);
        in.insert(in.end(), loud.begin(), loud.end());
        std::vector<float> out;
        size_t at = 0;
        for (size_t n : cuts) {
            const auto part = g.process(
                std::vector<float>(in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(at + n)));
            EXPECT_EQ(part.size(), n);
            out.insert(out.end(), part.begin(), part.end());
            at += n;
        }
        return out;
    };
    // Cuts on frame boundaries change nothing.
    EXPECT_EQ(run({3200}), run({1600, 160, 1440}));
    // A 250-sample call is two frames (160 + 90); the next call starts a new
    // frame at its own first sample. Priming counts the frames.
    NearFieldGate primed(3, 0.18f, 0.6f, 0.3, 0.02f, 0.005, 0.05, 2.5);
    EXPECT_EQ(primed.primeRemaining(), 5);
    primed.process(noise(250, 0.01f));
    EXPECT_EQ(primed.primeRemaining(), 3);
    primed.process(noise(70, 0.01f));
    EXPECT_EQ(primed.primeRemaining(), 2);
    NearFieldGate g = NearFieldGate::makeForSession();
    EXPECT_EQ(gainOf(g, 250).size(), 250u);
}

TEST(NearFieldGate, SamplesThatAreNotNumbersAreSilenceAndNeverSwitchTheGateOff) {
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min() * 7;
    struct Case {
        const char* name;
        float bad;
        int64_t counted; // per bad sample
    } cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 1},
        {"+infinity", inf, 1},
        {"-infinity", -inf, 1},
        {"denormal", denormal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NearFieldGate g = NearFieldGate::makeForSession();
        g.process(noise(160 * 100, 0.001f)); // a quiet room, past priming
        // A frame with one bad sample, then a whole frame of them.
        std::vector<float> bad = noise(160 * 2, 0.001f, 11);
        bad[17] = c.bad;
        std::fill(bad.begin() + 160, bad.end(), c.bad);
        const auto out = g.process(bad);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(g.nonFiniteSamples(), 161 * c.counted);
        EXPECT_TRUE(std::isfinite(g.noiseFloor()));
        EXPECT_TRUE(std::isfinite(g.reference()));
        g.process(noise(160 * 50, 0.001f, 5));
        // The near talker still opens the gate and passes at full gain.
        const auto near = g.process(tone(160 * 50, 0.5f));
        EXPECT_TRUE(g.isOpen());
        EXPECT_FLOAT_EQ(g.currentGain(), 1.f);
        EXPECT_NEAR(near.back(), tone(160 * 50, 0.5f).back(), 1e-6f);
        // Noise alone closes it again.
        g.process(noise(160 * 200, 0.001f, 9));
        EXPECT_FALSE(g.isOpen());
    }
}

TEST(NearFieldGate, SettingsOutsideTheirRangeAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    struct Case {
        const char* name;
        NearFieldGate gate;
        float noiseMargin, nearFieldRatio, closeRatio, rejectGain, gainStep;
        int64_t hangover, recovery, prime;
    } cases[] = {
        {"the session's", NearFieldGate::makeForSession(), 3, 0.18f, 0.6f, 0.02f, 0.0125f, 30, 250,
         50},
        {"negative", NearFieldGate(-3, -0.18f, -0.6f, -0.3, -0.02f, -0.005, -0.5, -2.5), 1, 0, 0, 0,
         1, 1, 1, 0},
        {"not numbers", NearFieldGate(nan, nan, nan, dnan, nan, dnan, dnan, dnan), 3, 0.18f, 0.6f,
         0.02f, 1, 1, 1, 0},
        {"huge", NearFieldGate(1e30f, 5, 7, huge, 9, huge, huge, huge), 100, 1, 1, 1,
         float(1.0 / (3600.0 * 16000)), 360000, 360000, 360000},
        {"infinite",
         NearFieldGate(INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, -INFINITY,
                       INFINITY),
         100, 1, 1, 1, float(1.0 / (3600.0 * 16000)), 360000, 360000, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        NearFieldGate& g = c.gate;
        EXPECT_FLOAT_EQ(g.noiseMargin(), c.noiseMargin);
        EXPECT_FLOAT_EQ(g.nearFieldRatio(), c.nearFieldRatio);
        EXPECT_FLOAT_EQ(g.closeRatio(), c.closeRatio);
        EXPECT_FLOAT_EQ(g.rejectGain(), c.rejectGain);
        EXPECT_FLOAT_EQ(g.gainStep(), c.gainStep);
        EXPECT_EQ(g.hangoverFrames(), c.hangover);
        EXPECT_EQ(g.recoveryFrames(), c.recovery);
        EXPECT_EQ(g.primeRemaining(), c.prime);
        // Whatever the settings, the output is as long as the input and finite.
        const auto out = g.process(tone(160 * 20, 0.5f));
        ASSERT_EQ(out.size(), 160u * 20);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
    }
}
