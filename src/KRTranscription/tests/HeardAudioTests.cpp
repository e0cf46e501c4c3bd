/*
 * Pins down which parts of 16 kHz audio count as voice and how much is kept around them. Synthetic
 * recordings go through HeardAudio::of, and the resulting frame ranges are compared with
 * hand-worked ones, the joined samples with the input. SilenceRun is fed chunk after chunk, so
 * each result builds on the one before and the order of the calls matters.
 */
#include "KRTranscription/HeardAudio.h"

#include <gtest/gtest.h>
#include <limits>
#include <span>

using namespace kr::transcription;
using Piece = HeardAudio::Piece;

namespace {
// Silence with loud blocks at the given [from, to) frame ranges.
std::vector<float> withVoice(std::int64_t length, std::vector<Piece> voiced, float level = 0.1f) {
    std::vector<float> s(static_cast<size_t>(length), 0.0f);
    // Alternating signs make the RMS of a filled block equal to the level, so a test can place it
    // just under or just over the threshold.
    for (const Piece& p : voiced)
        for (std::int64_t f = p.lower; f < p.upper; ++f)
            s[static_cast<size_t>(f)] = (f % 2) ? level : -level;
    return s;
}
} // namespace

TEST(HeardAudio, NothingVoicedGivesNone) {
    EXPECT_FALSE(HeardAudio::of({}));
    EXPECT_FALSE(HeardAudio::of(withVoice(480000, {})));
    // RMS just below the threshold everywhere, however long.
    EXPECT_FALSE(HeardAudio::of(withVoice(160000, {{0, 160000}}, 0.0099f)));
    EXPECT_TRUE(HeardAudio::of(withVoice(160000, {{0, 160000}}, 0.0101f)));
}

TEST(HeardAudio, PiecesKeepMarginsAndShortPauses) {
    struct Case {
        const char* name;
        std::int64_t length;
        std::vector<Piece> voiced;
        std::vector<Piece> expected;
    };
    // A run keeps 8000 frames on either side, clamped to the recording: 89600 to 95040 becomes
    // 81600 to 100000. From 16320 to 48320 there are 32000 silent frames, exactly 2 s, which stay.
    // With 320 more the pause is cut, leaving 800 frames at each side of it: 16320 + 800 = 17120
    // and 48640 - 800 = 47840.
    const Case cases[] = {
        {"block at the start", 100000, {{0, 320}}, {{0, 8320}}},
        {"one block mid-window", 480000, {{240000, 240320}}, {{232000, 248320}}},
        {"run near the end", 100000, {{89600, 95040}}, {{81600, 100000}}},
        {"pause of 2 s stays", 200000, {{16000, 16320}, {48320, 48640}}, {{8000, 56640}}},
        {"pause over 2 s cut",
         200000,
         {{16000, 16320}, {48640, 48960}},
         {{8000, 17120}, {47840, 56960}}},
        {"touching blocks form one run", 100000, {{16000, 16640}}, {{8000, 24640}}},
    };
    for (const Case& c : cases) {
        const auto heard = HeardAudio::of(withVoice(c.length, c.voiced));
        ASSERT_TRUE(heard) << c.name;
        EXPECT_EQ(heard->pieces, c.expected) << c.name;
        size_t total = 0;
        for (const Piece& p : heard->pieces)
            total += static_cast<size_t>(p.length());
        EXPECT_EQ(heard->samples.size(), total) << c.name;
    }
}

TEST(HeardAudio, SamplesAreThePiecesJoined) {
    std::vector<float> input(100000);
    // The quiet ramp stays below 0.0001, far under the voice threshold, yet changes from frame to
    // frame, so the first and last samples show where the piece was taken from.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i >= 49920 && i < 50240) ? 0.5f : static_cast<float>(i) * 1e-9f;
    const auto heard = HeardAudio::of(input);
    ASSERT_TRUE(heard);
    ASSERT_EQ(heard->pieces, (std::vector<Piece>{{41920, 58240}}));
    EXPECT_EQ(heard->samples.front(), input[41920]);
    EXPECT_EQ(heard->samples.back(), input[58239]);
}

TEST(HeardAudio, ShortFinalBlockIsTestedOnItsOwnSamples) {
    // 100 loud samples at the end form a block of their own.
    auto s = withVoice(32100, {{32000, 32100}});
    const auto heard = HeardAudio::of(s);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->pieces, (std::vector<Piece>{{24000, 32100}}));
}

// NaN and infinity are silence: a block of them alone is not voice, and one
// among quiet samples does not make the block loud.
TEST(SilenceRun, NonFiniteSamplesAreSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float odd : {nan, inf, -inf}) {
        SCOPED_TRACE(odd);
        std::vector<float> one(1600, 0.0f);
        one[1000] = odd;
        const std::vector<float> all(1600, odd);
        SilenceRun run;
        EXPECT_DOUBLE_EQ(run.note(one), 0.1);
        EXPECT_DOUBLE_EQ(run.note(all), 0.2);
        EXPECT_FALSE(HeardAudio::of(one));
        EXPECT_FALSE(HeardAudio::of(all));
        EXPECT_FALSE(Voice::isVoicedBlock(std::span<const float>(all).first(320)));

        // Voice with an odd sample in it is still voice.
        std::vector<float> voiced = withVoice(1600, {{0, 1600}});
        voiced[10] = odd;
        EXPECT_EQ(run.note(voiced), 0);
        EXPECT_TRUE(HeardAudio::of(voiced));
    }
}

TEST(SilenceRun, CountsSilentChunksAndResetsOnVoice) {
    SilenceRun run;
    const std::vector<float> silent(1600, 0.0f);
    EXPECT_DOUBLE_EQ(run.note(silent), 0.1);
    EXPECT_DOUBLE_EQ(run.note(silent), 0.2);
    EXPECT_NEAR(run.note(silent), 0.3, 1e-12);
    // An empty chunk adds no time and does not end the run.
    EXPECT_NEAR(run.note({}), 0.3, 1e-12);
    auto voiced = silent;
    // Sample 1000 lies in the block from 960 to 1280, whose RMS becomes 1 / sqrt(320), about
    // 0.056.
    voiced[1000] = 1.0f; // one voiced block anywhere in the chunk
    EXPECT_EQ(run.note(voiced), 0);
    run.note(silent);
    run.reset();
    EXPECT_EQ(run.seconds, 0);
}
