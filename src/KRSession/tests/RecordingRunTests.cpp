// The run that takes a recording's audio from the sample stream through the
// near-field gate to a real streaming transcriber over the scripted recognizer.
#include "KRSession/AudioFeedBatcher.h"
#include "KRSession/RecordingRun.h"
#include "KRTestSupport.h"
#include "ScriptedTranscriber.h"

#include <KRAudioCapture/WAVFile.h>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace kr;
using namespace kr::session;
using kr::test::ScriptedReading;
using kr::test::ScriptedTranscriber;
using transcription::StreamingTranscriber;
using transcription::TranscriptionError;
using transcription::TranscriptSpan;
using transcription::TranscriptUpdate;

namespace {

// Every length in seconds becomes a sample count through this rate. The literal counts in the
// tests hold at 16000 samples a second, where 8 s is 128000, so another rate breaks them.
constexpr double rate = processingSampleRate;

// A square wave that starts at -level and flips sign every 80 samples, 100 full waves a second at
// 16000. No sample is near zero, so at the levels used here there is no silence to trim. A
// fraction of a sample is cut off.
std::vector<float> sound(double seconds, float level = 0.1f) {
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 80) % 2 ? level : -level;
    return samples;
}

// What the run asked of its owner, and the owner's answers.
struct OwnerLog {
    // The answers come first: the callbacks read these flags at each call, so a test can change
    // one while a run is going.
    bool modelLoads = true;
    bool paused = false;
    bool wrappingUp = false;
    int loads = 0;
    // One entry a block, holding its sample count, so both the number of blocks and their order
    // can be checked.
    std::vector<size_t> heard;
    // Every sample heard, in order, when asked for.
    bool keepHeard = false;
    std::vector<float> heardSamples;
    std::vector<TranscriptUpdate> applied;
    // The flag of each `passed` call in order; true means the run has begun to call its passes
    // failing.
    std::vector<bool> passes;
    std::vector<std::exception_ptr> finishFailures;

    // The callbacks hold a pointer to this log, so it must stay in place until the run ends.
    // Assigning `log = {}` between runs keeps the address and only resets the contents.
    RecordingRun::Owner owner() {
        RecordingRun::Owner o;
        o.loadModel = [this]() -> QCoro::Task<bool> {
            ++loads;
            co_return modelLoads;
        };
        o.heard = [this](const std::vector<float>& samples) {
            heard.push_back(samples.size());
            if (keepHeard)
                heardSamples.insert(heardSamples.end(), samples.begin(), samples.end());
        };
        o.apply = [this](TranscriptUpdate update) -> QCoro::Task<void> {
            applied.push_back(std::move(update));
            co_return;
        };
        o.passed = [this](bool failing) { passes.push_back(failing); };
        o.finishFailed = [this](std::exception_ptr e) { finishFailures.push_back(std::move(e)); };
        o.isPaused = [this] { return paused; };
        o.isWrappingUp = [this] { return wrappingUp; };
        return o;
    }

    // Joins the spans in the order they were applied, with no separator, so text committed twice
    // or out of turn shows up in the result.
    QString text() const {
        QString all;
        for (const TranscriptUpdate& u : applied)
            for (const TranscriptSpan& s : u.spans)
                all += s.text;
        return all;
    }
};

// One span over whatever the recognizer is given, worded by its length.
ScriptedTranscriber::Hearing wholeWindow() {
    // The span's times count from the start of the window. 16000 samples give "w16000 " from 0 to
    // 1 s.
    return [](const std::vector<float>& samples) {
        ScriptedReading r;
        const double seconds = double(samples.size()) / rate;
        r.spans = {TranscriptSpan(QStringLiteral("w%1 ").arg(samples.size()), 0, seconds)};
        r.language = QStringLiteral("en");
        return r;
    };
}

// The recognizer is shared between the test, which scripts and questions it, and the transcriber
// that calls it. The log gathers what the run tells its owner.
class SessionRecordingRun : public ::testing::Test {
protected:
    // A run over the scripted recognizer: live (provisional passes every
    // `provisional` seconds) or an import (none), refined every `refine`
    // seconds of new audio.
    RecordingRun::Parts parts(bool live, double refine = 15,
                              std::optional<double> provisional = std::nullopt) {
        RecordingRun::Parts p;
        p.live = live;
        // An import starts with its model ready and never asks for a load; a live run has to ask
        // the owner, whose answer decides whether anything is transcribed.
        p.modelReady = !live;
        // Two running totals in samples: the feeding side raises `captured`, the run raises
        // `consumed`, and the difference is how far the run is behind. They are atomic because a
        // feed may be on another thread.
        p.captured = std::make_shared<std::atomic<int64_t>>(0);
        p.consumed = std::make_shared<std::atomic<int64_t>>(0);
        // The transcriber keeps the recognizer of this moment, so a test that replaces
        // `recognizer` must do so before calling parts().
        p.transcriber =
            std::make_shared<StreamingTranscriber>(recognizer, provisional, refine, 30, 3, 4);
        p.clock = SessionClock::system();
        return p;
    }
    // Hands a block to the run as the controller's callback would.
    static void capture(const RecordingRun::Parts& p, std::vector<float> samples) {
        // Counting and reserving come before the yield. Once the block is in the stream the run
        // may take it, and it would otherwise release samples nobody had reserved.
        p.captured->fetch_add(int64_t(samples.size()));
        if (p.readAhead)
            p.readAhead->reserve(int64_t(samples.size()));
        p.stream.yield(std::move(samples));
    }
    size_t transcriptionCount() const { return recognizer->transcriptions().size(); }

    std::shared_ptr<ScriptedTranscriber> recognizer = std::make_shared<ScriptedTranscriber>();
    OwnerLog log;
};

// The first 8 s are short of the 15 s refine interval and the second block crosses it at 16 s. The
// last 4 s are left to the final pass, which has to bring the commit up to 20 s.
TEST_F(SessionRecordingRun, TakesEveryBlockInOrderAndCommitsTheRestAtTheEnd) {
    recognizer->setHearing(wholeWindow());
    RecordingRun::Parts p = parts(false);
    p.readAhead = std::make_shared<ReadAhead>(60);
    for (double seconds : {8.0, 8.0, 4.0})
        capture(p, sound(seconds));
    // The stream is ended before the run starts, so the run drains the three waiting blocks and
    // returns. An open stream would leave it waiting for more.
    p.stream.finish();
    test::run(RecordingRun::consume(p, log.owner(), {}));

    EXPECT_EQ(log.loads, 0) << "an import's model was loaded before its run";
    EXPECT_EQ(log.heard, (std::vector<size_t>{128000, 128000, 64000}));
    EXPECT_EQ(p.consumed->load(), 320000);
    EXPECT_EQ(p.readAhead->outstanding(), 0) << "every block went back to the reader";
    EXPECT_EQ(log.passes, (std::vector<bool>{false, false, false}));
    ASSERT_FALSE(log.applied.empty());
    EXPECT_DOUBLE_EQ(log.applied.back().committedThrough, 20.0) << "all of it is committed";
    EXPECT_TRUE(log.finishFailures.empty());
}

TEST_F(SessionRecordingRun, ALiveRunWhoseModelDidNotLoadRecordsWithoutTranscribing) {
    log.modelLoads = false;
    // 20 s is enough for provisional passes at 5 s and a refine pass at 15 s, so a count of zero
    // transcriptions can only come from the model that did not load.
    RecordingRun::Parts p = parts(true, 15, 5);
    for (int i = 0; i < 4; ++i)
        capture(p, sound(5));
    p.stream.finish();
    test::run(RecordingRun::consume(p, log.owner(), {}));

    EXPECT_EQ(log.loads, 1);
    EXPECT_EQ(log.heard.size(), 4u) << "the silence count still hears every block";
    EXPECT_EQ(p.consumed->load(), 320000);
    EXPECT_EQ(transcriptionCount(), 0u);
    EXPECT_TRUE(log.applied.empty());
    EXPECT_TRUE(log.passes.empty());
}

TEST_F(SessionRecordingRun, TheTranscriberGetsTheGatesOutputOrTheCapturedSamples) {
    const std::vector<float> captured = sound(2, 0.3f);
    for (const bool gated : {false, true}) {
        SCOPED_TRACE(gated ? "gated" : "not gated");
        // A new recognizer for each round makes calls[0] this round's call, not one left from the
        // round before.
        recognizer = std::make_shared<ScriptedTranscriber>();
        recognizer->setKeepSamples(true);
        recognizer->setHearing(wholeWindow());
        RecordingRun::Parts p = parts(false);
        if (gated)
            p.gate = std::make_shared<NearFieldGate>(NearFieldGate::makeForSession());
        capture(p, captured);
        p.stream.finish();
        test::run(RecordingRun::consume(p, log.owner(), {}));

        // 2 s is short of a refine pass: the final pass reads it in one window.
        const auto calls = recognizer->transcriptions();
        ASSERT_EQ(calls.size(), 1u);
        // The expected output comes from a second, fresh gate, which starts from the same state as
        // the run's own and sees the same single block.
        const std::vector<float> expected =
            gated ? NearFieldGate::makeForSession().process(captured) : captured;
        // What the recognizer hears of it (heard audio, trimmed of silence) is
        // a stretch of exactly those samples.
        const std::vector<float>& heard = calls[0].samples;
        // An empty stretch is found in any sequence, so the search below would pass on it and
        // prove nothing.
        ASSERT_FALSE(heard.empty());
        EXPECT_NE(std::search(expected.begin(), expected.end(), heard.begin(), heard.end()),
                  expected.end());
        if (!gated) {
            EXPECT_EQ(heard, captured);
        }
    }
}

// A sound card or a decoder that hands over NaN or infinity hands over
// silence: the silence count and the recognizer hear zeros there, with or
// without the gate.
TEST_F(SessionRecordingRun, NonFiniteSamplesReachEveryListenerAsSilence) {
    std::vector<float> captured = sound(2, 0.3f);
    const std::vector<size_t> odd{100, 5000, 9000, 20000};
    captured[odd[0]] = std::numeric_limits<float>::quiet_NaN();
    captured[odd[1]] = std::numeric_limits<float>::infinity();
    captured[odd[2]] = -std::numeric_limits<float>::infinity();
    captured[odd[3]] = std::numeric_limits<float>::signaling_NaN();
    // The expectation needs real zeros: NaN is unequal even to itself, so a vector holding one
    // could never compare equal.
    std::vector<float> silenced = captured;
    for (size_t i : odd)
        silenced[i] = 0.f;
    for (const bool gated : {false, true}) {
        SCOPED_TRACE(gated ? "gated" : "not gated");
        // Clearing the log also turns `keepHeard` off, so it has to be set again for each round.
        log = {};
        log.keepHeard = true;
        recognizer = std::make_shared<ScriptedTranscriber>();
        recognizer->setKeepSamples(true);
        recognizer->setHearing(wholeWindow());
        RecordingRun::Parts p = parts(false);
        if (gated)
            p.gate = std::make_shared<NearFieldGate>(NearFieldGate::makeForSession());
        capture(p, captured);
        p.stream.finish();
        test::run(RecordingRun::consume(p, log.owner(), {}));

        // This holds in the gated round too: the owner hears the cleaned samples before the gate
        // has changed them.
        EXPECT_EQ(log.heardSamples, silenced);
        const auto calls = recognizer->transcriptions();
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<float>& heard = calls[0].samples;
        EXPECT_TRUE(
            std::all_of(heard.begin(), heard.end(), [](float s) { return std::isfinite(s); }));
        if (!gated) {
            EXPECT_EQ(heard, silenced);
        }
    }
}

// 6 s of audio is past the 5 s provisional interval but short of the 15 s refine one, so the
// single pass seen when keeping up is a provisional one.
TEST_F(SessionRecordingRun, ABacklogOrAStopUnderWayMakesThePassesFinalOnly) {
    struct Case {
        const char* name;
        int64_t backlogSeconds;
        bool wrappingUp;
        size_t provisionalPasses;
    };
    for (const Case& c : {Case{"keeping up", 0, false, 1}, Case{"10 s behind", 10, false, 0},
                          Case{"wrapping up", 0, true, 0}}) {
        SCOPED_TRACE(c.name);
        recognizer = std::make_shared<ScriptedTranscriber>();
        recognizer->setHearing(wholeWindow());
        log = {};
        log.wrappingUp = c.wrappingUp;
        RecordingRun::Parts p = parts(true, 15, 5);
        // The count is raised with no audio behind it. In the 10 s case it stands at 160000, the
        // block makes it 256000, and after the run takes 96000 it is still 160000 samples behind.
        p.captured->store(int64_t(c.backlogSeconds * rate));
        capture(p, sound(6));
        QCoro::Task<void> running = RecordingRun::consume(p, log.owner(), {});
        // The passes are counted while the stream is open, because the final pass would add its
        // own transcription. This relies on `consumed` moving only after the block's passes are
        // done.
        ASSERT_TRUE(test::processEventsUntil([&] { return p.consumed->load() == 96000; }));
        EXPECT_EQ(transcriptionCount(), c.provisionalPasses);
        p.stream.finish();
        // The run uses the log and the parts of this round, so it must end before the next round
        // resets them.
        test::run(std::move(running));
    }
}

TEST_F(SessionRecordingRun, APausedImportTakesNoBlockAndAStopReleasesTheOneInHand) {
    recognizer->setHearing(wholeWindow());
    RecordingRun::Parts p = parts(false);
    p.readAhead = std::make_shared<ReadAhead>(60);
    log.paused = true;
    std::stop_source stop;
    capture(p, sound(1));
    QCoro::Task<void> running = RecordingRun::consume(p, log.owner(), stop.get_token());
    // Time enough for a run that ignored the pause to take the block. The owner has already heard
    // it: hearing comes before the wait, taking after it.
    test::processEventsFor(350);
    EXPECT_EQ(log.heard.size(), 1u);
    EXPECT_EQ(p.consumed->load(), 0) << "paused: the block waits untranscribed";
    EXPECT_EQ(p.readAhead->outstanding(), 16000);

    log.paused = false;
    ASSERT_TRUE(test::processEventsUntil([&] { return p.consumed->load() == 16000; }));
    EXPECT_EQ(p.readAhead->outstanding(), 0);

    // The pause is set before the block goes in, so the run is certain to be holding it when the
    // stop comes.
    log.paused = true;
    capture(p, sound(1));
    ASSERT_TRUE(test::processEventsUntil([&] { return log.heard.size() == 2; }));
    stop.request_stop();
    // The stream is never finished here, so the run can return only because of the stop.
    test::run(std::move(running));
    EXPECT_EQ(p.consumed->load(), 16000) << "the block in hand is not counted as taken";
    EXPECT_EQ(p.readAhead->outstanding(), 0) << "but the reader gets it back";
}

// The first two failures are reported as false and from the third on as true. The final pass adds
// nothing to `passes`: four blocks give four entries, and its error goes to `finishFailed`
// instead.
TEST_F(SessionRecordingRun, FailingPassesAreSaidFromTheThirdAndAFailingFinalPassToo) {
    const auto error = std::make_exception_ptr(
        TranscriptionError::transcriptionFailed(QStringLiteral("the recognizer broke")));
    recognizer->failTranscriptions(error);
    // A refine pass every second of new audio, which waits twice, then four
    // times as long after each failure: 8 s blocks meet each of them.
    RecordingRun::Parts p = parts(false, 1);
    for (int i = 0; i < 4; ++i)
        capture(p, sound(8));
    p.stream.finish();
    test::run(RecordingRun::consume(p, log.owner(), {}));

    EXPECT_EQ(log.passes, (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(log.applied.empty());
    ASSERT_EQ(log.finishFailures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(log.finishFailures[0]), TranscriptionError);
}

TEST_F(SessionRecordingRun, AFinalPassThatFailsHalfwayKeepsWhatItCommitted) {
    // No refine pass before the end: the final pass reads 40 s in two
    // windows, and the second fails. The first is dense with words, so it is
    // read once.
    ScriptedReading first;
    QString expected;
    // Twenty-six words of one second each, from 0 to 26 s. The expected text is built alongside,
    // without spaces, as text() joins it.
    for (int s = 0; s < 26; ++s) {
        const QString word = QStringLiteral("w%1").arg(s);
        first.spans.emplace_back(word, s, s + 1);
        expected += word;
    }
    // Readings are used up in order, so the first window gets these words and the second gets the
    // failure.
    recognizer->enqueue(first);
    recognizer->enqueue(ScriptedReading::failing(std::make_exception_ptr(
        TranscriptionError::transcriptionFailed(QStringLiteral("out of memory")))));
    RecordingRun::Parts p = parts(false, 1000);
    capture(p, sound(40));
    p.stream.finish();
    test::run(RecordingRun::consume(p, log.owner(), {}));

    EXPECT_EQ(log.text(), expected) << "all of it ends before the commit margin";
    ASSERT_EQ(log.finishFailures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(log.finishFailures[0]), TranscriptionError)
        << "the recognizer's own error, not the partial one that carried the text";
}

// The live feed as the capture controller drives it: each chunk into the
// recording file first, then counted and batched, with a backlog that holds
// `memorySeconds` in memory.
struct LiveFeed {
    // Members are built in the order they are declared, so `backlog` must stay above `batcher`,
    // which takes it. The copied parts share their counters and stream with the run's.
    LiveFeed(const RecordingRun::Parts& p, const QString& path, double memorySeconds)
        : parts(p), writer(path),
          backlog(std::make_shared<RecordingBacklog>(path, int64_t(memorySeconds * rate))),
          batcher(8000, p.stream, backlog) {}
    void capture(const std::vector<float>& chunk) {
        // The file comes first: adding to the batcher may send the run to a range of the file, and
        // the samples must be there when it reads.
        writer.write(chunk);
        parts.captured->fetch_add(int64_t(chunk.size()));
        batcher.add(chunk);
        mostInMemory = std::max(mostInMemory, backlog->heldInMemory());
    }
    void end() {
        // The batcher may hold less than a full block of 8000; that rest must enter the stream
        // before the stream ends.
        batcher.flush();
        parts.stream.finish();
    }
    RecordingRun::Parts parts;
    WAVWriter writer;
    std::shared_ptr<RecordingBacklog> backlog;
    AudioFeedBatcher batcher;
    // A plain integer written by the feeding thread, so it is read only after that thread has been
    // joined.
    int64_t mostInMemory = 0;
};

// `at` carries on from chunk to chunk, so chunks of any size join into one ramp that repeats every
// 1000 samples.
std::vector<float> chunkOf(size_t frames, size_t& at) {
    std::vector<float> chunk(frames);
    // Values run from -500/600 to 499/600, inside what 16 bits can hold without clipping. The cast
    // to int comes before the subtraction, which would wrap around in an unsigned type.
    for (float& x : chunk)
        x = float(int(at++ % 1000) - 500) / 600.f;
    return chunk;
}

// Whether `heard` is the whole of what chunkOf() made, in order, each sample
// as captured or as the file's 16 bits hold it.
::testing::AssertionResult isTheSource(const std::vector<float>& heard, size_t total) {
    // The length is checked first, as the loop below indexes `heard` up to `total`.
    if (heard.size() != total)
        return ::testing::AssertionFailure() << heard.size() << " samples of " << total;
    size_t at = 0;
    const std::vector<float> source = chunkOf(total, at);
    // Neighbouring samples differ by 1/600, over fifty times the tolerance, so rounding to 16 bits
    // passes while a shift by one sample fails.
    for (size_t i = 0; i < total; ++i)
        if (std::abs(heard[i] - source[i]) > 1.f / 32767.f)
            return ::testing::AssertionFailure() << "sample " << i << " is " << heard[i];
    return ::testing::AssertionSuccess();
}

TEST(RecordingBacklog, HoldsInMemoryUpToItsBoundThenOneGrowingRangeOfTheFile) {
    RecordingBacklog backlog(QStringLiteral("unused.wav"), 20);
    using P = RecordingBacklog::Placement;
    struct Step {
        int64_t start, frames;
        P placed;
    };
    // The first two steps fill the bound of 20. The third does not fit and opens a range at 20,
    // which the next two stretch to 45 with no new marker.
    for (const Step& s :
         {Step{0, 10, P::memory}, Step{10, 10, P::memory}, Step{20, 10, P::fileNewRange},
          Step{30, 5, P::file}, Step{35, 10, P::file}})
        EXPECT_EQ(backlog.place(s.start, s.frames), s.placed) << s.start;
    EXPECT_EQ(backlog.heldInMemory(), 20);
    // Memory is down to 10 of 20, so 5 more would fit. They still go to the file, since in memory
    // they would overtake the range that waits.
    backlog.tookFromMemory(10);
    EXPECT_EQ(backlog.place(45, 5), P::file) << "a waiting range takes all that follows";
    // A range is a start and a length: 20 up to 50, including the 5 frames placed last.
    EXPECT_EQ(backlog.takeRange(), (RecordingBacklog::Range{20, 30}));
    EXPECT_FALSE(backlog.takeRange()) << "one marker, one range";
    EXPECT_EQ(backlog.place(50, 10), P::memory) << "room again once the range is taken";
    // Memory is full again at 20, so a second range opens, separate from the one already taken.
    EXPECT_EQ(backlog.place(60, 10), P::fileNewRange);
    backlog.distrustFile();
    EXPECT_EQ(backlog.place(70, 10), P::memory)
        << "a file that lost a write is never read back past it";
    EXPECT_EQ(backlog.heldInMemory(), 30);
}

TEST_F(SessionRecordingRun, AudioPastTheBacklogsBoundComesBackFromTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    recognizer->setHearing(wholeWindow());
    log.keepHeard = true;
    RecordingRun::Parts p = parts(false);
    LiveFeed feed(p, path, 2);
    // The run finds the file ranges through this backlog, so it must be the very one the feed
    // fills, set before the run starts.
    p.backlog = feed.backlog;
    // 20 s arrive before the run takes anything.
    size_t at = 0;
    for (int i = 0; i < 200; ++i)
        feed.capture(chunkOf(1600, at));
    // 320000 samples make 40 blocks of 8000. Four fill the 32000 allowed in memory, and the other
    // 36 are one range of 288000.
    EXPECT_EQ(feed.backlog->heldInMemory(), 32000) << "2 s in memory, the rest in the file";
    EXPECT_EQ(p.stream.bufferedCount(), 5u) << "four blocks and one marker";
    feed.end();
    test::run(RecordingRun::consume(p, log.owner(), {}));

    EXPECT_EQ(p.consumed->load(), 320000);
    EXPECT_TRUE(std::all_of(log.heard.begin(), log.heard.end(), [](size_t n) { return n == 8000; }))
        << "read back in the feed's own blocks";
    EXPECT_TRUE(isTheSource(log.heardSamples, 320000)) << "every sample once, in order";
    const std::vector<float> file = WAVFrames::read(path, 32000, 288000);
    // Compared exactly, without the tolerance used above: the samples must carry the file's own
    // rounding, which shows that they were read back from it.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), log.heardSamples.begin() + 32000))
        << "past the bound, as the file holds it";
    EXPECT_EQ(feed.backlog->heldInMemory(), 0);
}

TEST_F(SessionRecordingRun, AFeedRacingTheRunLosesNothingAndStaysWithinItsBound) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.wav"));
    recognizer->setHearing(wholeWindow());
    log.keepHeard = true;
    // A refine pass every 5 s keeps the run busy while the feed goes on, so blocks pile up at some
    // moments and drain at others.
    RecordingRun::Parts p = parts(false, 5);
    LiveFeed feed(p, path, 1);
    p.backlog = feed.backlog;
    std::thread producer([&feed] {
        auto* rng = QRandomGenerator::global();
        size_t at = 0;
        while (at < 60 * size_t(rate)) {
            // Chunks of 1 to 3999 samples rarely line up with the 8000 of a block. The last one
            // may run past 60 s, so the total is taken from `captured`.
            feed.capture(chunkOf(size_t(rng->bounded(1, 4000)), at));
            if (rng->bounded(4) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(rng->bounded(2000)));
        }
        feed.end();
    });
    test::run(RecordingRun::consume(p, log.owner(), {}));
    // Joined before anything the producer wrote is read, and before `feed`, which it holds by
    // reference, goes away.
    producer.join();

    const int64_t total = p.captured->load();
    EXPECT_EQ(p.consumed->load(), total);
    EXPECT_TRUE(isTheSource(log.heardSamples, size_t(total)));
    EXPECT_LE(feed.mostInMemory, int64_t(rate) + 8000) << "the bound and the block that met it";
}

} // namespace
