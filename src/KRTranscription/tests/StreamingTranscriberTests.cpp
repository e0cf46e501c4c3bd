/*
 * Drives StreamingTranscriber with a scripted recognizer and checks when it reads, what it commits
 * and what it keeps. Appended audio becomes due for provisional passes, which commit nothing, and
 * for refines, which move the committed point; finish() commits the rest. Some tests run this
 * whole path and compare frames and words, while others set the inner state through the access
 * struct and call one window operation alone. Times are seconds in the stream, frames are 1/16000
 * s, and scripted readings are queued before the call that uses them.
 */
#include "KRCore/Cancellation.h"
#include "KRTestSupport.h"
#include "StreamingTestSupport.h"

#include <QCoroFuture>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kr::transcription;
using kr::test::ScriptedReading;
using kr::test::ScriptedTranscriber;
using Access = StreamingTranscriberTestAccess;
using Frames = StreamingTranscriber::Frames;
using Marks = std::pair<Frames, Frames>;

namespace {

// The numbers are, in order, the provisional interval, the refine interval, the window, the margin
// and the overlap, all in seconds. Most expected values below follow from 5, 15, 30, 3 and 4.
std::unique_ptr<StreamingTranscriber> liveTranscriber(std::shared_ptr<Transcriber> r) {
    return std::make_unique<StreamingTranscriber>(std::move(r), 5.0, 15, 30, 3, 4);
}
std::unique_ptr<StreamingTranscriber> importTranscriber(std::shared_ptr<Transcriber> r) {
    // Without a provisional interval only refines and finish() read audio.
    return std::make_unique<StreamingTranscriber>(std::move(r), std::nullopt, 15, 30, 3, 4);
}
// Appends never come due for a pass: the window operations are driven directly.
std::unique_ptr<StreamingTranscriber> idleTranscriber(std::shared_ptr<Transcriber> r) {
    return std::make_unique<StreamingTranscriber>(std::move(r), std::nullopt, 1e6, 30, 3, 4);
}

// Waits for the append, so whatever it throws reaches the test as an ordinary exception.
std::vector<TranscriptUpdate> append(StreamingTranscriber& t, std::vector<float> s,
                                     bool provisional = false, std::stop_token stop = {}) {
    return kr::waitForResult(t.append(std::move(s), provisional, stop));
}

QStringList textsOf(const std::vector<TranscriptSpan>& spans) {
    QStringList out;
    for (const auto& s : spans)
        out << s.text;
    return out;
}

QStringList wordRange(int first, int last) {
    QStringList out;
    for (int k = first; k <= last; ++k)
        out << QStringLiteral("s%1").arg(k);
    return out;
}

std::exception_ptr decoderFailure() {
    return std::make_exception_ptr(TranscriptionError::transcriptionFailed("decoder"));
}

// Speech without pauses whose samples tell where in the recording they lie, so
// that the scripted recognizer can answer for the audio it is given: one word
// "s<k>" from k - 0.2 s to k + 0.8 s, reported when it lies wholly in the audio.
constexpr Frames rampFrames = 480000;
std::vector<float> rampSpeech() {
    std::vector<float> s(rampFrames);
    // The values rise from 0.05 to just under 0.95, so each block is voiced and no pause is cut.
    // That matters because hearRamp() works out the position from the first sample alone and takes
    // the rest as unbroken.
    for (Frames f = 0; f < rampFrames; ++f)
        s[static_cast<size_t>(f)] =
            static_cast<float>(0.05 + 0.9 * static_cast<double>(f) / rampFrames);
    return s;
}
ScriptedReading hearRamp(const std::vector<float>& samples) {
    ScriptedReading r;
    r.language = QStringLiteral("en");
    // The position is read from the first sample, so empty audio has to be answered before that.
    if (samples.empty())
        return r;
    // Inverts the ramp. One frame is a step of about 1.9e-6, many times the rounding error of a
    // float below 1, so rounding to the nearest integer finds the exact frame.
    const auto first = std::lround((samples[0] - 0.05) / 0.9 * rampFrames);
    const double from = static_cast<double>(first) / 16000;
    const double to = static_cast<double>(first + static_cast<long>(samples.size())) / 16000;
    // Spans are reported relative to the audio handed over, as a recognizer would. For audio
    // starting at 7.8 s, s8 (7.8 to 8.8) comes back as 0 to 1. The tolerance of 1e-9 keeps a word
    // that begins or ends exactly at the edge, which rounding could otherwise lose.
    for (int k = 0; k <= 31; ++k) {
        const double start = std::max(0.0, k - 0.2);
        const double end = k + 0.8;
        if (start >= from - 1e-9 && end <= to + 1e-9)
            r.spans.emplace_back(QStringLiteral("s%1").arg(k), start - from, end - from);
    }
    return r;
}

} // namespace

TEST(StreamingTranscriber, SettingsBecomeFrames) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto live = liveTranscriber(r);
    Access a{*live};
    EXPECT_EQ(a.provisionalFrames(), 80000);
    EXPECT_EQ(a.refineEveryFrames(), 240000);
    EXPECT_EQ(a.refineWindowFrames(), 480000);
    EXPECT_EQ(a.overlapSeconds(), 4);
    EXPECT_FALSE(live->isFailing());

    auto import = std::make_unique<StreamingTranscriber>(r, std::nullopt, 15, 30, 3, 1);
    Access b{*import};
    EXPECT_EQ(b.provisionalFrames(), std::nullopt);
    // The requested overlap of 1 s is raised to 3 + 0.5.
    EXPECT_EQ(b.overlapSeconds(), 3.5); // never less than the margin plus half a second
}

TEST(StreamingTranscriber, RejectsSettingsUnderWhichFinishCannotMoveOn) {
    auto r = std::make_shared<ScriptedTranscriber>();
    struct Case {
        const char* name;
        std::optional<double> provisional;
        double refine, window, margin, overlap;
        bool accepted;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A window has to be longer than overlap plus margin: 8 > 4 + 3 passes, 7 does not. From 20 s
    // on, half the window must pass as well: 10 is less than 5.5 + 5 = 10.5, while 12 is enough.
    // The 8 s window is below 20 s, so its half of 4 s is not held against it.
    const Case cases[] = {
        {"session values", 5.0, 15, 30, 3, 4, true},
        {"provisional every append", 0.0, 15, 30, 3, 4, true},
        {"short window, still moves on", std::nullopt, 15, 8, 3, 4, true},
        {"window equal to overlap plus margin", std::nullopt, 15, 7, 3, 4, false},
        {"no window", std::nullopt, 15, 0, 3, 4, false},
        // A sparse re-read reads half of a window of 20 s or more.
        {"half window too short", std::nullopt, 15, 20, 5, 5.5, false},
        {"half window long enough", std::nullopt, 15, 24, 5, 5.5, true},
        {"negative margin", std::nullopt, 15, 30, -1, 4, false},
        {"negative provisional", -5.0, 15, 30, 3, 4, false},
        {"not a number", std::nullopt, std::nan(""), 30, 3, 4, false},
        {"infinite overlap", std::nullopt, 15, 30, 3, inf, false},
        {"absurdly long window", std::nullopt, 15, 1e300, 3, 4, false},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(
                StreamingTranscriber(r, c.provisional, c.refine, c.window, c.margin, c.overlap))
                << c.name;
        } else {
            EXPECT_THROW(
                StreamingTranscriber(r, c.provisional, c.refine, c.window, c.margin, c.overlap),
                std::invalid_argument)
                << c.name;
        }
    }
    EXPECT_THROW(StreamingTranscriber(nullptr, 5.0, 15, 30, 3, 4), std::invalid_argument);
}

TEST(StreamingTranscriber, BackOffFactor) {
    // The factor doubles with each failure and stops at 8. The huge count shows that the cap holds
    // where a plain shift or doubling would overflow.
    const std::pair<int, int> cases[] = {{0, 1},  {1, 2},   {2, 4},      {3, 8},
                                         {10, 8}, {100, 8}, {1 << 30, 8}};
    for (auto [failures, factor] : cases)
        EXPECT_EQ(StreamingTranscriber::backOffFactor(failures), factor) << failures;
}

// The recording session's values on continuous speech: provisional passes at 5 s
// and 10 s, a refine at 15 s committing what ends by 12 s, then provisional passes
// from the committed point and the next refine at 30 s.
TEST(StreamingTranscriber, WorkedExample) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(hearRamp);
    auto t = liveTranscriber(r);
    Access access{*t};

    struct Row {
        Frames at;
        size_t samplesRead;
        double replaceFrom, committedThrough;
        Frames dropped;
        QStringList texts;
    };
    // At 15 s the edge is 15 - 3 = 12 s, so s11, ending at 11.8 s, is the last word committed.
    // Audio before 11.8 - 4 = 7.8 s, or 124800 frames, is dropped, and the pass at 20 s therefore
    // reads 320000 - 124800 = 195200 samples. At 30 s the edge is 27 s: s26 ends at 26.8 s, and
    // 22.8 s, or 364800 frames, are dropped.
    const Row expected[] = {
        {80000, 80000, 0, 0, 0, wordRange(0, 4)},
        {160000, 160000, 0, 0, 0, wordRange(0, 9)},
        {240000, 240000, 0, 11.8, 124800, wordRange(0, 14)},
        {320000, 195200, 11.8, 11.8, 124800, wordRange(12, 19)},
        {400000, 275200, 11.8, 11.8, 124800, wordRange(12, 24)},
        {480000, 355200, 11.8, 26.8, 364800, wordRange(12, 29)},
    };
    size_t row = 0;
    kr::test::feed(
        *t, rampSpeech(), true, 1600, [&](Frames received, std::vector<TranscriptUpdate> updates) {
            // Other appends must return nothing. The read count also shows that at 15 s and 30 s,
            // where both kinds of pass fall due, only the refine runs.
            if (row < std::size(expected) && received == expected[row].at) {
                const Row& e = expected[row];
                ASSERT_EQ(updates.size(), 1u) << e.at;
                // Replacement starts at the point committed before the pass, not after it. The
                // refine at 30 s therefore sends s12 to s29, the newly committed words together
                // with the open ones.
                EXPECT_NEAR(updates[0].replaceFromTime, e.replaceFrom, 1e-9) << e.at;
                EXPECT_NEAR(updates[0].committedThrough, e.committedThrough, 1e-9) << e.at;
                EXPECT_EQ(textsOf(updates[0].spans), e.texts) << e.at;
                EXPECT_EQ(r->transcriptions().size(), row + 1) << e.at;
                EXPECT_EQ(r->transcriptions().back().sampleCount, e.samplesRead) << e.at;
                EXPECT_EQ(access.droppedFrames(), e.dropped) << e.at;
                ++row;
            } else {
                EXPECT_TRUE(updates.empty()) << received;
            }
        });
    EXPECT_EQ(row, std::size(expected));
    // The refine at 15 s commits s0 to s11; the open words follow the committed point.
    const auto committed = access.committedSpans();
    EXPECT_EQ(textsOf(committed), wordRange(0, 26));
    EXPECT_EQ(t->consecutiveFailures(), 0);
}

TEST(StreamingTranscriber, ProvisionalPassesOnlyWhenAskedAndDue) {
    struct Case {
        const char* name;
        bool live;
        bool provisional;
        size_t frames;
        size_t expectedReads;
    };
    // The feed uses chunks of 1600 frames, so 78400 and 238400 are one chunk short of 5 s and 15
    // s. An import ignores the request for provisional text because it has no interval for it.
    const Case cases[] = {
        {"live, asked, not yet due", true, true, 78400, 0},
        {"live, asked, due", true, true, 80000, 1},
        {"live, not asked", true, false, 160000, 0},
        {"import never reads provisionally", false, true, 238400, 0},
        {"import refines at 15 s", false, true, 240000, 1},
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<ScriptedTranscriber>();
        r->setHearing(hearRamp);
        auto t = c.live ? liveTranscriber(r) : importTranscriber(r);
        size_t updates = 0;
        auto speech = rampSpeech();
        speech.resize(c.frames);
        kr::test::feed(*t, speech, c.provisional, 1600,
                       [&](Frames, std::vector<TranscriptUpdate> u) { updates += u.size(); });
        EXPECT_EQ(r->transcriptions().size(), c.expectedReads) << c.name;
        EXPECT_EQ(updates, c.expectedReads) << c.name;
    }
}

TEST(StreamingTranscriber, FailedProvisionalPassIsDroppedAndNotCounted) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(hearRamp);
    // The second argument limits the failure to one call, so the next pass can succeed.
    r->failTranscriptions(decoderFailure(), 1);
    auto t = liveTranscriber(r);
    Access access{*t};
    auto speech = rampSpeech();
    EXPECT_TRUE(append(*t, {speech.begin(), speech.begin() + 80000}, true).empty());
    EXPECT_EQ(t->consecutiveFailures(), 0);
    // The provisional mark moves to 80000 although the pass failed. Without that, the next append
    // would already try again.
    EXPECT_EQ(access.marks(), Marks(80000, 0));
    // The next provisional pass is due 5 s later, not at once.
    EXPECT_TRUE(append(*t, {speech.begin() + 80000, speech.begin() + 81600}, true).empty());
    // This append ends at 160000, which is 5 s after the mark.
    EXPECT_EQ(append(*t, {speech.begin() + 81600, speech.begin() + 160000}, true).size(), 1u);
}

TEST(StreamingTranscriber, FailedRefinesBackOffAndMarkTheTranscriberFailing) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->failTranscriptions(decoderFailure());
    auto t = importTranscriber(r);
    std::vector<Frames> attempts;
    std::vector<bool> failing;
    // 225 s of speech: refines are attempted at 15 s, then 30, 60 and 120 s later.
    kr::test::feed(*t, kr::test::voiced(3600000), false, 16000, [&](Frames received, auto updates) {
        EXPECT_TRUE(updates.empty());
        if (r->transcriptions().size() > attempts.size()) {
            attempts.push_back(received);
            failing.push_back(t->isFailing());
        }
    });
    // The waits are 15 s times the factor for the failures so far: 240000, then 480000, 960000 and
    // 1920000 frames more. The transcriber calls itself failing from the third failure on.
    EXPECT_EQ(attempts, (std::vector<Frames>{240000, 720000, 1680000, 3600000}));
    EXPECT_EQ(failing, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(t->consecutiveFailures(), 4);

    // The next attempt that does not throw clears the count.
    r->failTranscriptions(nullptr, 0);
    // After four failures the factor is still 8, so the next refine is due at 3600000 + 1920000
    // frames, which this feed just reaches.
    kr::test::feed(*t, kr::test::voiced(1920000), false, 16000, nullptr);
    EXPECT_EQ(t->consecutiveFailures(), 0);
    EXPECT_FALSE(t->isFailing());
}

TEST(StreamingTranscriber, GivingUpUnreadAudioOnlyWhenLiveAndBeyondTwoWindows) {
    struct Case {
        bool live;
        size_t frames;
        double committedEnd;
    };
    // Two windows are 60 s or 960000 frames, and exactly that much is still kept. One frame more
    // makes a live transcriber move its committed point so that only the newest 30 s stay unread:
    // (960001 - 480000) / 16000.
    const Case cases[] = {
        {true, 960000, 0},
        {true, 960001, (960001.0 - 480000) / 16000},
        // An import keeps all its audio for the next attempt.
        {false, 960001, 0},
        {false, 4000000, 0},
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<ScriptedTranscriber>();
        r->failTranscriptions(decoderFailure());
        auto t = c.live ? liveTranscriber(r) : importTranscriber(r);
        Access access{*t};
        EXPECT_TRUE(append(*t, kr::test::voiced(c.frames)).empty());
        EXPECT_EQ(t->consecutiveFailures(), 1);
        EXPECT_DOUBLE_EQ(access.committedEnd(), c.committedEnd) << c.frames;
        // Giving up drops no samples of its own: the marks count all received.
        EXPECT_EQ(access.marks(), Marks(c.frames, c.frames));
        EXPECT_EQ(access.received(), static_cast<Frames>(c.frames));
        if (!c.live) {
            EXPECT_EQ(access.droppedFrames(), 0);
        }
    }
}

TEST(StreamingTranscriber, RefineWithEverythingCommittedResetsFailures) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = liveTranscriber(r);
    Access access{*t};
    // One earlier failure doubles the wait to 30 s, so the refine is due exactly at the 480000
    // frames appended below. With the committed point at 30 s as well, it finds no window: it
    // counts as a success and moves the marks, but reads nothing and returns no update.
    access.setFailures(1);
    access.setCommittedEnd(30);
    EXPECT_TRUE(append(*t, kr::test::voiced(480000)).empty());
    EXPECT_EQ(t->consecutiveFailures(), 0);
    EXPECT_EQ(access.marks(), Marks(480000, 480000));
    EXPECT_TRUE(r->transcriptions().empty());
}

TEST(StreamingTranscriber, CancelledRefineChangesNothingAndKeepsTheSamples) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(hearRamp);
    std::stop_source source;
    // The stop is requested while the recognizer is already at work, so the refine has started and
    // must undo nothing but its own reading.
    r->setOnTranscribe([&](size_t) { source.request_stop(); });
    auto t = importTranscriber(r);
    Access access{*t};
    // A count of 1 would show either mistake, a cancellation counted as a failure or one taken for
    // a success.
    access.setFailures(1);
    auto speech = rampSpeech();
    EXPECT_THROW(append(*t, {speech.begin(), speech.begin() + 480000}, false, source.get_token()),
                 kr::CancellationError);
    ASSERT_EQ(r->transcriptions().size(), 1u);
    EXPECT_TRUE(r->transcriptions()[0].stopRequested); // the recognizer saw the request
    EXPECT_EQ(t->consecutiveFailures(), 1);
    // The marks stay at zero while the samples are kept, so the refine remains due and even an
    // empty append starts it again.
    EXPECT_EQ(access.marks(), Marks(0, 0));
    EXPECT_EQ(access.received(), 480000);
    EXPECT_EQ(access.droppedFrames(), 0);

    // A recognizer that reports the interruption as its own failure is still a
    // cancellation when the caller asked to stop.
    std::stop_source later;
    r->setOnTranscribe([&](size_t) { later.request_stop(); });
    r->failTranscriptions(decoderFailure(), 1);
    EXPECT_THROW(append(*t, {}, false, later.get_token()), kr::CancellationError);
    r->setOnTranscribe(nullptr);
    EXPECT_EQ(t->consecutiveFailures(), 1);

    // No new audio is needed: the refine still due now reads the 30 s and commits up to s26, which
    // ends at 26.8 s, before the edge at 27 s.
    const auto updates = append(*t, {});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(t->consecutiveFailures(), 0);
    EXPECT_NEAR(updates[0].committedThrough, 26.8, 1e-9);
}

TEST(StreamingTranscriber, HeldLanguageShowsTextButCommitsNothing) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = importTranscriber(r);
    Access access{*t};
    // With English settled, a single German reading that reaches the end of the stream is held.
    // Its text goes out as open text in an update whose committed point is still 0, and the
    // dissenting language is remembered for the next reading.
    access.setSettledLanguage(QStringLiteral("en"));
    ScriptedReading german;
    german.spans = {{"guten Tag", 1, 2}};
    german.language = QStringLiteral("de");
    r->enqueue(german);
    const auto updates = append(*t, kr::test::voiced(240000));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], TranscriptUpdate(0, {{"guten Tag", 1, 2}}, 0));
    EXPECT_EQ(access.committedEnd(), 0);
    EXPECT_EQ(access.heldDissent(), QStringLiteral("de"));
}

TEST(StreamingTranscriber, LanguageVerdictSequences) {
    using V = StreamingTranscriber::LanguageVerdict;
    struct Step {
        std::optional<QString> language;
        bool reachesEnd;
        V verdict;
        std::optional<QString> settled, held;
    };
    const QString en = "en", de = "de", fr = "fr";
    // The first known language settles, and a reading without one changes nothing here. A
    // different language at the end of the stream is held once, and the same one again replaces
    // the settled language. A third language instead clears the hold, is accepted and leaves the
    // settled one in place. Dissent in a window that does not reach the end is accepted without
    // being held.
    const std::vector<std::vector<Step>> sequences = {
        {{std::nullopt, true, V::accept, std::nullopt, std::nullopt},
         {en, true, V::accept, en, std::nullopt},
         {de, true, V::hold, en, de},
         {de, true, V::accept, de, std::nullopt}},
        {{en, true, V::accept, en, std::nullopt},
         {de, true, V::hold, en, de},
         {fr, true, V::accept, en, std::nullopt}},
        {{en, true, V::accept, en, std::nullopt},
         {de, false, V::accept, en, std::nullopt},
         {de, true, V::hold, en, de},
         {en, true, V::accept, en, std::nullopt},
         {std::nullopt, true, V::accept, en, std::nullopt}},
    };
    auto r = std::make_shared<ScriptedTranscriber>();
    for (const auto& sequence : sequences) {
        // Each sequence gets its own transcriber, since every verdict changes the settled and held
        // languages the next step depends on.
        auto t = idleTranscriber(r);
        Access access{*t};
        for (size_t i = 0; i < sequence.size(); ++i) {
            const Step& s = sequence[i];
            EXPECT_EQ(access.verdict(s.language, s.reachesEnd), s.verdict) << i;
            EXPECT_EQ(access.settledLanguage(), s.settled) << i;
            EXPECT_EQ(access.heldDissent(), s.held) << i;
        }
    }
}

TEST(StreamingTranscriber, LiveWindowEdges) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    append(*t, kr::test::voiced(480000));

    auto w = access.liveWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->start, 0);
    EXPECT_EQ(w->end, 30);
    EXPECT_TRUE(w->reachesEndOfStream); // exactly one window long, ending at the last frame

    // Now 30.1 s are in, and a window of 30 s from the start no longer covers the last frames.
    append(*t, kr::test::voiced(1600));
    w = access.liveWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->reachesEndOfStream);

    // The window starts one overlap before the committed point, 10 - 4 = 6 s. It could run to 36 s
    // but ends with the audio, at 30.1 s.
    access.setCommittedEnd(10);
    w = access.liveWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->start, 6);
    EXPECT_EQ(w->end, 30.1);
    EXPECT_TRUE(w->reachesEndOfStream);
    // A window that would end at or before the committed point is none.
    EXPECT_FALSE(access.liveWindow(16000, 96000));
    // From frame 96000, 64001 frames end at 160001, one past the committed point at 160000. The
    // 16000 frames above end at 112000, well before it.
    EXPECT_TRUE(access.liveWindow(64001, 96000));

    access.setCommittedEnd(30.1);
    EXPECT_FALSE(access.liveWindow());

    // Silence makes a window without heard audio.
    auto quiet = idleTranscriber(r);
    Access q{*quiet};
    // Silence still yields a window, so the stream can move past it, but reading it gives no spans
    // and does not call the recognizer.
    append(*quiet, std::vector<float>(160000, 0.0f));
    w = q.liveWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->heard);
    EXPECT_TRUE(q.read(*w).spans.empty());
    EXPECT_TRUE(r->transcriptions().empty());
}

TEST(StreamingTranscriber, DropsOnlyAudioBeforeTheOverlap) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    append(*t, kr::test::voiced(160000));
    // Audio is dropped up to the committed point less the overlap. 3.9 - 4 is negative, so nothing
    // goes; 9 - 4 = 5 s drops 80000 frames; 100 - 4 lies beyond the audio, so the drop stops at
    // the 160000 received. The received count includes dropped frames and stays the same.
    access.setCommittedEnd(3.9);
    access.dropUnneededAudio();
    EXPECT_EQ(access.droppedFrames(), 0);
    access.setCommittedEnd(9);
    access.dropUnneededAudio();
    EXPECT_EQ(access.droppedFrames(), 80000);
    EXPECT_EQ(access.received(), 160000);
    access.setCommittedEnd(100);
    access.dropUnneededAudio();
    EXPECT_EQ(access.droppedFrames(), 160000);
    EXPECT_EQ(access.received(), 160000);
    access.setCommittedEnd(7); // never moves back
    access.dropUnneededAudio();
    EXPECT_EQ(access.droppedFrames(), 160000);
}

TEST(StreamingTranscriber, ReadMapsHeardTimesBackToTheStream) {
    // Two short voiced blocks 4 s apart: heard pieces [0.5, 1.07) and [4.95, 5.52).
    std::vector<float> audio(100000, 0.0f);
    // The silence between the blocks is 80000 - 16320 = 63680 frames, more than 2 s, so it is cut
    // and two pieces of 9120 frames, 0.57 s each, are joined.
    for (Frames f : {16000, 80000})
        for (Frames i = f; i < f + 320; ++i)
            audio[static_cast<size_t>(i)] = 0.2f;
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    append(*t, audio);
    const auto w = access.liveWindow();
    ASSERT_TRUE(w && w->heard);
    ASSERT_EQ(w->heard->pieces.size(), 2u);
    EXPECT_EQ(w->heard->pieces[0], (HeardAudio::Piece{8000, 17120}));
    EXPECT_EQ(w->heard->pieces[1], (HeardAudio::Piece{79200, 88320}));
    // Heard audio lasts 1.14 s; the pieces meet at 0.57 s.
    ScriptedReading reading;
    // Both "before" and "after" touch the join at 0.57 s. As an end it maps to 1.07 s in the first
    // piece, as a start to 4.95 s in the second, so neither span stretches over the cut pause.
    // "long" is clamped at 1.14 s. "too late" has only 0.5 ms of heard audio left and is left out,
    // as is the empty span.
    reading.spans = {{"before", 0.1, 0.57},
                     {"after", 0.57, 0.6},
                     {"long", 1.0, 1.5},
                     {"too late", 1.1395, 1.3},
                     {"empty", 1.14, 1.14}};
    r->enqueue(reading);
    const auto result = access.read(*w);
    ASSERT_EQ(result.spans.size(), 3u);
    EXPECT_EQ(textsOf(result.spans), (QStringList{"before", "after", "long"}));
    EXPECT_NEAR(result.spans[0].startTime, 0.6, 1e-9);
    EXPECT_NEAR(result.spans[0].endTime, 1.07, 1e-9);   // upper bound of the earlier piece
    EXPECT_NEAR(result.spans[1].startTime, 4.95, 1e-9); // lower bound of the later piece
    EXPECT_NEAR(result.spans[2].endTime, 5.52, 1e-9);   // clamped to the heard audio
    EXPECT_FALSE(result.density);
    ASSERT_EQ(r->transcriptions().size(), 1u);
    EXPECT_EQ(r->transcriptions()[0].sampleCount, 18240u);
}

TEST(StreamingTranscriber, DensityNeedsTenSecondsOfHeardAudio) {
    // 159840 frames are 9.99 s, just too short for a density, and nothing is recorded then.
    for (auto [frames, hasDensity] : {std::pair<size_t, bool>{159840, false}, {160000, true}}) {
        auto r = std::make_shared<ScriptedTranscriber>();
        ScriptedReading reading;
        // The two words count as 2 units and the two ideographs together as 1, so the density is 3
        // / 10 = 0.3. That is not below the bound, and no second reading is needed.
        reading.spans = {{"two words", 0, 1}, {"\u4e2d\u6587", 1, 2}};
        r->enqueue(reading);
        auto t = idleTranscriber(r);
        Access access{*t};
        append(*t, kr::test::voiced(frames));
        const auto result = access.readFully(*access.liveWindow());
        EXPECT_EQ(result.second.density.has_value(), hasDensity) << frames;
        if (hasDensity) {
            EXPECT_DOUBLE_EQ(*result.second.density, 3.0 / 10);
            EXPECT_EQ(access.densities(), std::vector<double>{0.3});
        } else {
            EXPECT_TRUE(access.densities().empty());
        }
    }
}

TEST(StreamingTranscriber, SparseBoundFollowsRecordedDensities) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    struct Case {
        std::vector<double> history;
        double density;
        bool sparse;
    };
    // With up to three recorded values the bound is 0.3, and a density equal to the bound is not
    // sparse. With four or more it follows the median: for 1, 2, 3 and 4 it is 0.6 x 3 = 1.8, in
    // whatever order they were recorded. One outlier of 10 among ones leaves it at 0.6.
    const Case cases[] = {
        {{}, 0.29, true},
        {{}, 0.3, false},
        {{5, 5, 5}, 0.29, true},
        {{5, 5, 5}, 0.31, false},
        // Four values: 0.6 x the third smallest (the upper median).
        {{1, 2, 3, 4}, 1.79, true},
        {{4, 3, 2, 1}, 1.8, false},
        {{1, 1, 1, 1, 1, 1, 1, 10}, 0.59, true},
    };
    for (const Case& c : cases) {
        access.setDensities(c.history);
        EXPECT_EQ(access.isSparse(c.density), c.sparse) << c.density;
    }
}

namespace {
// 40 s of voiced audio with silent 50 ms blocks at the given frames.
std::vector<float> voicedWithQuietBlocks(std::vector<Frames> quiet) {
    // At 40 s the audio is longer than a 30 s window even when that starts at 6 s, so these
    // windows do not reach the end of the stream. The 50 ms gaps are far too short to be cut as
    // pauses and stay in the audio that is read.
    auto s = kr::test::voiced(640000);
    for (Frames f : quiet)
        std::fill(s.begin() + f, s.begin() + f + 800, 0.0f);
    return s;
}
ScriptedReading wordsReading(int count) {
    ScriptedReading r;
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("word%1").arg(i);
    // One span holds all the words, so the number of words alone decides the density.
    r.spans = {{words.join(' '), 0.5, 9.5}};
    return r;
}
} // namespace

TEST(StreamingTranscriber, SparseWindowIsReadAgainFromTheQuietestBlock) {
    enum class Second { denser, fails };
    struct Case {
        const char* name;
        std::vector<Frames> quiet;
        Second second;
        size_t secondSamples;
        double usedStart;
    };
    // Committed point 10 s, overlap 4 s: blocks from 96,000 on are examined.
    const Case cases[] = {
        {"later of two equal quiet blocks", {99200, 120000}, Second::denser, 456000, 7.5},
        {"failed re-read keeps the first reading", {120000}, Second::fails, 456000, 6},
        {"quietest at the window start: first half", {96000}, Second::denser, 240000, 6},
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<ScriptedTranscriber>();
        auto t = idleTranscriber(r);
        Access access{*t};
        append(*t, voicedWithQuietBlocks(c.quiet));
        access.setCommittedEnd(10);
        const auto w = access.liveWindow();
        ASSERT_TRUE(w && !w->reachesEndOfStream);
        // 1 / 30 is below the bound of 0.3 that applies while no densities are recorded, and this
        // is what brings on the second reading.
        r->enqueue(wordsReading(1)); // 1 unit over 30 s: sparse
        if (c.second == Second::fails)
            r->enqueue(ScriptedReading::failing(decoderFailure()));
        else
            r->enqueue(wordsReading(9));
        const auto [used, reading] = access.readFully(*w);
        const auto calls = r->transcriptions();
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[0].sampleCount, 480000u) << c.name;
        EXPECT_EQ(calls[1].sampleCount, c.secondSamples) << c.name;
        EXPECT_DOUBLE_EQ(used.start, c.usedStart) << c.name;
        // Just one value is recorded, the density of the first reading, even where the second one
        // is used.
        EXPECT_EQ(access.densities(), std::vector<double>{1.0 / 30}) << c.name;
    }
}

TEST(StreamingTranscriber, EqualDensityOfTheReReadLoses) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    append(*t, voicedWithQuietBlocks({96000}));
    access.setCommittedEnd(10);
    const auto w = access.liveWindow();
    // First: 2 units over 30 s; second, over the 15 s first half: 1 unit. Equal.
    ScriptedReading first;
    // The quiet block at the window's start leads to a re-read of the first half. 2 / 30 equals 1
    // / 15, and the second reading has to be strictly denser to win, so the full window is kept.
    first.spans = {{"one two", 10, 11}};
    ScriptedReading second;
    second.spans = {{"three", 10, 11}};
    r->enqueue(first);
    r->enqueue(second);
    const auto [used, reading] = access.readFully(*w);
    EXPECT_EQ(used.end, w->end);
    EXPECT_DOUBLE_EQ(*reading.density, 2.0 / 30);
}

TEST(StreamingTranscriber, CancelledReReadIsNotSwallowed) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    append(*t, voicedWithQuietBlocks({120000}));
    access.setCommittedEnd(10);
    std::stop_source source;
    // Index 1 is the re-read. A failure there falls back to the first reading, but a stop request
    // must come out as a cancellation and not end in that fallback.
    r->setOnTranscribe([&](size_t index) {
        if (index == 1)
            source.request_stop();
    });
    r->enqueue(wordsReading(1));
    EXPECT_THROW(access.readFully(*access.liveWindow(), source.get_token()), kr::CancellationError);
}

TEST(StreamingTranscriber, NoQuietBlockSearchRightAfterTheStart) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    append(*t, kr::test::voiced(640000));
    // Quiet blocks are looked for between the window's start and the committed point. 640 frames
    // hold no block of 800, so the re-read takes the first half, 240000 samples.
    access.setCommittedEnd(0.04); // committed frame 640: no block fits before it
    r->enqueue(wordsReading(1));
    r->enqueue(wordsReading(1));
    access.readFully(*access.liveWindow());
    ASSERT_EQ(r->transcriptions().size(), 2u);
    EXPECT_EQ(r->transcriptions()[1].sampleCount, 240000u);
}

TEST(StreamingTranscriber, DivideSettlesTextEndingBeforeTheMargin) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = idleTranscriber(r);
    Access access{*t};
    const std::vector<TranscriptSpan> spans{{"a", 5, 11}, {"b", 11, 12.0005}, {"c", 12, 13}};

    // Reaching the end of the stream, voiced audio ending 10 s into the window.
    StreamingTranscriber::LiveWindow atEnd{5, 30, true, HeardAudio{{}, {{0, 160000}}}};
    auto [settled, open] = access.divide(spans, atEnd);
    EXPECT_EQ(textsOf(settled), (QStringList{"a", "b"}));
    EXPECT_EQ(textsOf(open), (QStringList{"c"}));

    // Mid-stream: the edge is the window's end.
    StreamingTranscriber::LiveWindow mid{5, 16, false, HeardAudio{{}, {{0, 160000}}}};
    std::tie(settled, open) = access.divide(spans, mid);
    EXPECT_EQ(textsOf(settled), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(open.empty());

    // Mid-stream with nothing before the cut: the straddling span is split.
    const std::vector<TranscriptSpan> one{{"one two three four five", 0, 5}};
    // The edge is 5.5 - 3 = 2.5 s, halfway through the only span. Without the split nothing would
    // settle, so the first three of the five words do, and the other two stay open.
    StreamingTranscriber::LiveWindow early{0, 5.5, false, std::nullopt};
    std::tie(settled, open) = access.divide(one, early);
    EXPECT_EQ(textsOf(settled), (QStringList{"one two three"}));
    EXPECT_EQ(textsOf(open), (QStringList{"four five"}));

    // At the end of the stream nothing is split.
    early.reachesEndOfStream = true;
    std::tie(settled, open) = access.divide(one, early);
    EXPECT_TRUE(settled.empty());
    EXPECT_EQ(open.size(), 1u);
}

TEST(StreamingTranscriber, RefineSkipRuleMovesTheCommittedPointOnlyMidStream) {
    struct Case {
        const char* name;
        size_t frames; // audio before the refine
        std::vector<TranscriptSpan> reading;
        double committedEnd;
    };
    // In the first case the window reaches the end at 15 s, so text past 12 s stays open and later
    // audio can still extend the window. Mid-stream the next window would start at the same place
    // unless the point moved, so it goes to 30 - 3 = 27 s when all text is open and to the
    // window's end at 30 s when there is none.
    const Case cases[] = {
        {"end of stream, nothing settled", 240000, {{"late", 13, 14}}, 0},
        {"mid-stream, all open", 480000 + 1600, {{"late", 28, 29.5}}, 27},
        {"mid-stream, no speech", 480000 + 1600, {}, 30},
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<ScriptedTranscriber>();
        ScriptedReading reading;
        reading.spans = c.reading;
        r->enqueue(reading);
        // Refine due only once the whole audio is in.
        auto t =
            std::make_unique<StreamingTranscriber>(r, std::nullopt, c.frames / 16000.0, 30, 3, 4);
        Access access{*t};
        const auto updates = append(*t, kr::test::voiced(c.frames));
        ASSERT_EQ(updates.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(access.committedEnd(), c.committedEnd) << c.name;
        EXPECT_DOUBLE_EQ(updates[0].committedThrough, c.committedEnd) << c.name;
        // The update replaces from the point before the refine, even when the refine moves it.
        EXPECT_EQ(updates[0].replaceFromTime, 0) << c.name;
        for (const auto& s : updates[0].spans)
            EXPECT_GE(s.startTime, c.committedEnd) << c.name;
    }
}

TEST(StreamingTranscriber, FinishWithNothingUncommittedReadsNothing) {
    auto r = std::make_shared<ScriptedTranscriber>();
    auto t = liveTranscriber(r);
    // No audio at all and audio that is wholly committed both give an empty result, without a call
    // to the recognizer.
    EXPECT_EQ(kr::waitForResult(t->finish()), std::nullopt);
    Access access{*t};
    append(*t, kr::test::voiced(16000));
    access.setCommittedEnd(1);
    EXPECT_EQ(kr::waitForResult(t->finish()), std::nullopt);
    EXPECT_TRUE(r->transcriptions().empty());
}

TEST(StreamingTranscriber, FinishCommitsEverythingIncludingTheLastWords) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(hearRamp);
    auto t = importTranscriber(r);
    Access access{*t};
    auto speech = rampSpeech();
    // A refine would stop at 12.5 - 3 = 9.5 s, but finish() applies no margin at the end of the
    // stream. s12 would end at 12.8 s, outside the audio, so s11 is the last word.
    speech.resize(200000); // 12.5 s: no refine yet
    append(*t, speech);
    const auto update = kr::waitForResult(t->finish());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->replaceFromTime, 0);
    // s11 ends at 11.8 s, within the margin of the end: the final window commits it.
    EXPECT_EQ(textsOf(update->spans), wordRange(0, 11));
    EXPECT_GE(update->committedThrough, 12.5);
    EXPECT_GE(access.committedEnd(), 200000 / 16000.0);
}

TEST(StreamingTranscriber, FinishReportsCommittedTextWithALaterFailure) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(hearRamp);
    // 30 s window, 30 s received (reaches the end): use more audio than one window.
    auto t = std::make_unique<StreamingTranscriber>(r, std::nullopt, 1e6, 12, 3, 4);
    Access access{*t};
    auto speech = rampSpeech();
    speech.resize(320000); // 20 s: a first window of 12 s, then another
    append(*t, speech);
    // The failure is set up from inside the second call, so the first window is read and committed
    // normally before the error arrives.
    r->setOnTranscribe([&](size_t index) {
        if (index == 1)
            r->failTranscriptions(decoderFailure(), 1);
    });
    try {
        kr::waitForResult(t->finish());
        FAIL() << "finish succeeded";
    } catch (const PartialFinishError& e) {
        EXPECT_EQ(e.committed.replaceFromTime, 0);
        EXPECT_EQ(textsOf(e.committed.spans), wordRange(0, 8)); // ending by 12 - 3 s
        EXPECT_NEAR(e.committed.committedThrough, 8.8, 1e-9);
        EXPECT_THROW(std::rethrow_exception(e.cause), TranscriptionError);
    }
    EXPECT_EQ(textsOf(access.committedSpans()), wordRange(0, 8));

    // When the first window fails there is nothing to report but the error.
    auto r2 = std::make_shared<ScriptedTranscriber>();
    r2->failTranscriptions(decoderFailure());
    auto t2 = importTranscriber(r2);
    // 20 s are enough for a refine, which fails inside append() without throwing. finish() then
    // tries again at once, without waiting for the back-off, and lets the error through.
    append(*t2, speech);
    EXPECT_THROW(kr::waitForResult(t2->finish()), TranscriptionError);
}

// The recording session awaits the actor from the GUI thread; errors arrive as
// thrown, so cancellation stays distinguishable there too.
TEST(StreamingTranscriber, AwaitableFromACoroutine) {
    auto r = std::make_shared<ScriptedTranscriber>();
    r->setHearing(hearRamp);
    auto t = liveTranscriber(r);
    auto speech = rampSpeech();
    // The coroutine uses the lambda's captures after it is suspended, so the lambda is kept in a
    // named variable that outlives the run.
    auto session = [&]() -> QCoro::Task<int> {
        const auto first = co_await t->append({speech.begin(), speech.begin() + 80000}, true);
        std::stop_source cancelled;
        // The stop is requested before the append is awaited. The append would bring the audio to
        // 15 s, where a refine is due.
        cancelled.request_stop();
        try {
            co_await t->append({speech.begin() + 80000, speech.begin() + 240000}, true,
                               cancelled.get_token());
        } catch (const kr::CancellationError&) {
            // The tens digit is the number of updates from the first append and the units digit
            // stands for the cancellation, so 11 confirms both. If the second append did not
            // throw, the result would be -1.
            co_return static_cast<int>(first.size()) * 10 + 1;
        }
        co_return -1;
    };
    EXPECT_EQ(kr::test::run(session()), 11);
}
