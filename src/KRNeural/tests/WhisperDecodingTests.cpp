/*
 * Runs the decoding loop on scripted token plans and checks which segments, windows, attempts and
 * temperatures come out. The first tests call the timestamp masking directly on a hand-made logit
 * vector. The others give a source a script that maps the window's seek position and the attempt
 * number to a plan, decode some seconds of audio, and then read both the result and what the
 * source recorded on the way. A source keeps its record, so each decoding run uses a fresh one.
 */
#include "WhisperScript.h"

#include <cmath>
#include <gtest/gtest.h>

// The decoding loop's rules, driven by a scripted logit source so that every
// path (timestamp grammar, fallback, silence, seeking) is reached on purpose.

using namespace kr::neural;
using namespace kr::test::whisper;

namespace {
// The scripted tokenizer, named here so that no namespace called tokenizer
// (kr::neural::tokenizer) can make the name ambiguous.
using kr::test::whisper::tokenizer;

TEST(WhisperTimestampRules, MaskTheGrammar) {
    const TokenId text = words(" hi")[0];
    // Names which kinds of token stay finite after masking. Time alone describes the opening
    // token, where text must be masked.
    enum Allowed { Any, TimeOrEnd, TextOrEnd, Time };
    const struct {
        const char* name;
        std::vector<TokenId> sampled;
        Allowed allowed;
        TokenId firstAllowedTime; // timestamps below it are masked
    } cases[] = {
        {"first token is a timestamp", {}, Time, ts(0)},
        {"after the opening timestamp comes text", {ts(0.4)}, TextOrEnd, ts(0.42)},
        {"inside a segment, time must move on", {ts(0.4), text}, Any, ts(0.42)},
        {"an open segment closes, at the same time or later",
         {ts(0.4), text, ts(1.0)},
         TimeOrEnd,
         ts(1.0)},
        {"a closed pair is followed by text",
         {ts(0.4), text, ts(1.0), ts(1.0)},
         TextOrEnd,
         ts(1.02)},
    };
    // Each row starts from fresh logits, because the rules write their masks into the vector in
    // place.
    for (const auto& c : cases) {
        std::vector<float> logits(tokenizer().vocabularySize(), 0.0f);
        // Time is possible everywhere but never more likely than text.
        std::fill(logits.begin() + specials().timestampBegin, logits.end(), -10.0f);
        // The 1501 timestamps at -10 add up to a weight of about 0.07, against e^20 for this
        // token. The rule that prefers time by total mass therefore stays out of play, and
        // whatever gets masked is due to the grammar.
        logits[text] = 20; // text would win but for the grammar
        applyTimestampRules(logits, c.sampled, specials());
        const bool textOk = std::isfinite(logits[text]);
        const bool endOk = std::isfinite(logits[specials().endOfText]);
        // The last timestamp stands for all times. It is later than every sampled one, so it is
        // masked only when time as a whole is forbidden. The opening row expects it to be open as
        // well, so the first timestamp has no upper limit here.
        const bool timeOk = std::isfinite(logits[specials().timestampEnd]);
        EXPECT_FALSE(std::isfinite(logits[specials().noTimestamps])) << c.name;
        EXPECT_EQ(textOk, c.allowed == Any || c.allowed == TextOrEnd) << c.name;
        EXPECT_EQ(timeOk, c.allowed != TextOrEnd) << c.name;
        // For the opening token the end token is left unchecked.
        if (c.allowed != Time) {
            EXPECT_TRUE(endOk) << c.name;
        }
        if (timeOk) {
            EXPECT_TRUE(std::isfinite(logits[c.firstAllowedTime])) << c.name;
            // ts(0) has no earlier timestamp to check; the id below it is not a time.
            if (c.firstAllowedTime > specials().timestampBegin) {
                // Together with the check above this pins the exact boundary: after ts(0.4) and
                // text, 0.42 is open and 0.40 is masked.
                EXPECT_FALSE(std::isfinite(logits[c.firstAllowedTime - 1])) << c.name;
            }
        }
    }
}

TEST(WhisperTimestampRules, TimeWinsWhenItsTotalMassBeatsEveryTextToken) {
    const TokenId text = words(" hi")[0];
    std::vector<float> logits(tokenizer().vocabularySize(), -30.0f);
    logits[text] = 2;
    // These are 50 timestamps of weight 1, so 50 in total against e^2, about 7.4, for the text
    // token. The rest at -30 add practically nothing.
    for (TokenId t = ts(1.0); t < ts(2.0); ++t)
        logits[t] = 0; // each below the text token, together far above it
    // An open segment with text is a state in which the grammar allows both text and time, so only
    // the mass rule can mask the text token here.
    const std::vector<TokenId> sampled = {ts(0), text};
    applyTimestampRules(logits, sampled, specials());
    EXPECT_FALSE(std::isfinite(logits[text]));
    EXPECT_TRUE(std::isfinite(logits[ts(1.0)]));
}

TEST(WhisperDecoding, SegmentsFromTimestampPairsWithTheDetectedLanguage) {
    ScriptedSource source;
    // The doubled ts(1.0) closes the first segment and opens the second, which the single ts(2.5)
    // then closes. Each segment's text keeps its own two timestamps.
    source.script = [](std::int64_t, int) {
        return Plan{
            cat({{ts(0)}, words(" Hallo"), {ts(1.0), ts(1.0)}, words(" Welt."), {ts(2.5)}})};
    };
    const auto result = decode(source, 4.0);
    EXPECT_EQ(result.language, "de");
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0].text, "<|0.00|> Hallo<|1.00|>");
    EXPECT_FLOAT_EQ(result.segments[0].start, 0.0f);
    EXPECT_FLOAT_EQ(result.segments[0].end, 1.0f);
    EXPECT_EQ(result.segments[1].text, "<|1.00|> Welt.<|2.50|>");
    EXPECT_FLOAT_EQ(result.segments[1].start, 1.0f);
    EXPECT_FLOAT_EQ(result.segments[1].end, 2.5f);
    EXPECT_EQ(source.windows, std::vector<std::int64_t>{0});
    // Attempts count from zero, so 0 means the first attempt was accepted.
    EXPECT_EQ(source.attempts[0], 0);

    // The same script with a given language must report that language in place of the detected
    // one.
    WhisperDecodingOptions given;
    given.language = "en";
    ScriptedSource again;
    again.script = source.script;
    EXPECT_EQ(decode(again, 4.0, given).language, "en");
}

TEST(WhisperDecoding, FallbackTriggersAndSilenceSkips) {
    // Forty repeats of one word make a text that compresses far better than ordinary speech, which
    // is what the looping row needs.
    std::vector<TokenId> loop = {ts(0)};
    for (int i = 0; i < 40; ++i)
        loop.push_back(words(" the")[0]);
    loop.push_back(ts(3.0));
    const auto good = cat({{ts(0)}, words(" Fine words here."), {ts(2.0)}});
    // Each row lets attempt 0 fail or pass for one reason. The two silence rows share the 20 in
    // second place and differ only in the 300 in third, so it is the unsure text that turns likely
    // silence into a skipped window. When everything fails, the temperature climbs by 0.2 from 0
    // to 1, which makes six attempts.
    const struct {
        const char* name;
        Plan first; // attempt 0
        Plan later; // every further attempt
        int expectedAttempts;
        double expectedTemperature;
        bool expectSegments;
    } cases[] = {
        {"confident text needs no fallback", {good}, {good}, 1, 0.0, true},
        {"a looping text compresses too well", {loop}, {good}, 2, 0.2, true},
        {"a low average log-probability", {good, -30, 300}, {good}, 2, 0.2, true},
        {"an unsure first token", {good, -30, 0, 40}, {good}, 2, 0.2, true},
        {"every attempt failing keeps the last, at temperature 1",
         {good, -30, 300},
         {good, -30, 300},
         6,
         1.0,
         true},
        {"silence with unsure text is skipped without fallback",
         {good, 20, 300},
         {good},
         1,
         0.0,
         false},
        {"likely silence but confident text is kept", {good, 20}, {good}, 1, 0.0, true},
    };
    for (const auto& c : cases) {
        ScriptedSource source;
        source.script = [&](std::int64_t, int attempt) { return attempt == 0 ? c.first : c.later; };
        const auto result = decode(source, 5.0);
        // The recorded number is the index of the last attempt, hence the one added.
        EXPECT_EQ(source.attempts[0] + 1, c.expectedAttempts) << c.name;
        EXPECT_EQ(!result.segments.empty(), c.expectSegments) << c.name;
        if (!result.segments.empty()) {
            EXPECT_NEAR(result.segments[0].temperature, c.expectedTemperature, 1e-9) << c.name;
        }
    }
}

TEST(WhisperDecoding, SamplingAboveZeroDrawsFromTheTopFiveOnly) {
    ScriptedSource source;
    // Unsure at every step: fallback reaches the sampling temperatures, where
    // the six competitors level with the planned token are all candidates.
    source.script = [](std::int64_t, int) {
        return Plan{cat({{ts(0)}, words(" a b c d e f g h"), {ts(2.0)}}), -30, 300};
    };
    decode(source, 3.0);
    // Every attempt fails, so all six temperatures are tried and recorded.
    ASSERT_EQ(source.sampledPerAttempt.size(), 6u);
    // Attempt 0 runs at temperature zero and does not sample, so the check starts at 1.
    for (std::size_t a = 1; a < source.sampledPerAttempt.size(); ++a)
        for (TokenId t : source.sampledPerAttempt[a])
            if (t < specials().endOfText && t >= 1000) {
                EXPECT_LT(t, 1000 + 4) << "attempt " << a; // ranks 2..5 are 1000..1003
            }
}

TEST(WhisperDecoding, SampleLengthCapsAWindow) {
    ScriptedSource source;
    // The plan is far longer than the cap and has no closing timestamp, so only the sample length
    // can stop it at 30.
    std::vector<TokenId> endless = {ts(0)};
    for (int i = 0; i < 400; ++i)
        endless.push_back(words(" x")[0] + (i % 50));
    source.script = [&](std::int64_t, int) { return Plan{endless}; };
    WhisperDecodingOptions options;
    options.sampleLength = 30;
    // Without a threshold the repeating token pattern cannot trigger fallback for its compression.
    options.compressionRatioThreshold.reset();
    decode(source, 2.0, options);
    for (const auto& sampled : source.sampledPerAttempt)
        EXPECT_LE(sampled.size(), 30u);
}

TEST(WhisperDecoding, SeeksThroughSeventySeconds) {
    // Each window ends with a closed pair at 20 s: the next window starts
    // there. A window that ends on a single timestamp moves on by a whole
    // window (or what is left).
    ScriptedSource source;
    source.script = [](std::int64_t seek, int) {
        // Seek positions count hundredths of a second: 6000 is 60 s, and a pair at ts(20) moves
        // the window on by 2000.
        if (seek < 6000)
            return Plan{cat({{ts(0)},
                             words(" one"),
                             {ts(10), ts(10)},
                             words(" two"),
                             {ts(20), ts(20)},
                             words(" cut")})};
        return Plan{cat({{ts(0)}, words(" end"), {ts(4)}})};
    };
    const auto result = decode(source, 70.0);
    // The text after the last closed pair yields no segment; the next window, which starts at that
    // pair, covers its audio again.
    EXPECT_EQ(source.windows, (std::vector<std::int64_t>{0, 2000, 4000, 6000}));
    std::vector<std::pair<float, float>> times;
    for (const auto& s : result.segments)
        times.emplace_back(s.start, s.end);
    // Times are the window start plus the time inside it: the second window starts at 20 s, so its
    // ts(10) becomes 30. The last window starts at 60 s and ends at 64.
    const std::vector<std::pair<float, float>> expected = {{0, 10},  {10, 20}, {20, 30}, {30, 40},
                                                           {40, 50}, {50, 60}, {60, 64}};
    EXPECT_EQ(times, expected);

    ScriptedSource whole;
    whole.script = [](std::int64_t, int) {
        return Plan{cat({{ts(0)}, words(" one"), {ts(10), ts(10)}, words(" two"), {ts(29)}})};
    };
    decode(whole, 70.0);
    // The final single timestamp at 29 s does not set the next start. The window moves by the full
    // 3000, and the third one has only 10 s of audio left.
    EXPECT_EQ(whole.windows, (std::vector<std::int64_t>{0, 3000, 6000}));
}

TEST(WhisperDecoding, StopTokenEndsTheLoop) {
    ScriptedSource source;
    std::stop_source stop;
    source.script = [&](std::int64_t, int) {
        // The request arrives while a window is already being decoded, so the loop has to notice
        // it during the work and throw, not return a partial result.
        stop.request_stop();
        return Plan{cat({{ts(0)}, words(" a"), {ts(1)}})};
    };
    std::vector<float> audio(16000 * 3, 0.0f);
    EXPECT_THROW(decodeRecording(source, tokenizer(), specials(), audio.data(), audio.size(), {},
                                 stop.get_token()),
                 WhisperCancelled);
}

TEST(WhisperDecoding, CompressionRatio) {
    // Empty text has a defined ratio of zero, so it never counts as repetitive.
    EXPECT_EQ(compressionRatio(""), 0.0);
    EXPECT_LT(compressionRatio("A short, varied sentence."), 1.5);
    std::string loop;
    for (int i = 0; i < 50; ++i)
        loop += " the";
    EXPECT_GT(compressionRatio(loop), 2.4);
}

} // namespace
