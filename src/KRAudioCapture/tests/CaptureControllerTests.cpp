/*
 * Drives CaptureController through whole runs with a scripted backend and a hand-moved clock, so
 * that outages of minutes take no real time. A test delivers sample blocks to the backend's
 * stream; the controller counts them, writes them to the WAV file if there is one and passes them
 * to the callback, and the test compares counts, chunks and file. Stop events, held starts and
 * failing starts bring about restarts, which show in the health values and the backend's call
 * counts. The controller works in the background, so a check has to follow a finished future or a
 * processEventsUntil that saw the needed state.
 */
#include "AudioTestSupport.h"
#include "KRAudioCapture/AudioFileError.h"
#include "KRAudioCapture/CaptureController.h"
#include "KRTestSupport.h"
#include "ScriptedCaptureBackend.h"

#include <KRCore/Cancellation.h>
#include <KRCore/Futures.h>
#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>

using namespace kr;
using namespace std::chrono_literals;
using kr::test::errorAs;
using kr::test::outcome;

namespace {

// Everything one test needs: a controller wired to a scripted backend and a manual clock, a
// temporary folder for the file, and the chunks the callback received.
struct Rig {
    QTemporaryDir dir;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    // Not owned: the controller takes the backend over, so this pointer must not be used after
    // controller.reset().
    test::ScriptedCaptureBackend* backend = nullptr;
    std::unique_ptr<CaptureController> controller;
    // Guards received, which the callback may fill while the test thread reads it.
    std::mutex mutex;
    std::vector<AudioChunk> received;

    Rig() {
        auto b = std::make_unique<test::ScriptedCaptureBackend>();
        backend = b.get();
        controller = std::make_unique<CaptureController>(std::move(b), clock);
    }
    QString wav() const { return dir.filePath(QStringLiteral("capture.wav")); }
    CaptureController::ChunkCallback collector() {
        return [this](const AudioChunk& c) {
            std::lock_guard l(mutex);
            received.push_back(c);
        };
    }
    std::vector<AudioChunk> chunks() {
        std::lock_guard l(mutex);
        return received;
    }
    // Takes what is buffered now and does not wait. Where a restart runs in the background, a test
    // first has to wait for a sign that it got far enough, or it could read too early.
    std::vector<CaptureHealth> healthSoFar() {
        std::vector<CaptureHealth> out;
        auto h = controller->health();
        while (auto v = h.tryNext())
            out.push_back(*v);
        return out;
    }
};

// A sawtooth with a period of 200 samples, from -scale up to 0.99 * scale: i = 0 gives -scale, i =
// 100 gives 0.
std::vector<float> ramp(size_t n, float scale) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = scale * float(int(i % 200) - 100) / 100.f;
    return v;
}

} // namespace

TEST(CaptureController, RefusesOperationsThatDoNotFitTheState) {
    Rig rig;
    // Waits for the operation and expects the exact error, with the state it was refused in and
    // the name of the action. The lambda returns nothing, as ASSERT_TRUE requires.
    auto refused = [&](QFuture<void> f, CaptureState from, const char* action) {
        const auto e = errorAs<CaptureError>(outcome(f));
        ASSERT_TRUE(e.has_value()) << action;
        EXPECT_EQ(*e, CaptureError::invalidTransition(from, action));
    };
    refused(rig.controller->stop(), CaptureState::idle, "stop");
    refused(rig.controller->pause(), CaptureState::idle, "pause");
    refused(rig.controller->resume(), CaptureState::idle, "resume");
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt)), nullptr);
    refused(rig.controller->start(std::nullopt), CaptureState::running, "start");
    refused(rig.controller->resume(), CaptureState::running, "resume");
    ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
    EXPECT_EQ(rig.controller->state(), CaptureState::paused);
    refused(rig.controller->pause(), CaptureState::paused, "pause");
    refused(rig.controller->start(std::nullopt), CaptureState::paused, "start");
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    EXPECT_EQ(rig.controller->state(), CaptureState::idle);
    // pause was called three times and stop twice, but the refused calls must not have reached the
    // backend.
    EXPECT_EQ(rig.backend->pauseCalls(), 1);
    EXPECT_EQ(rig.backend->stopCalls(), 1);
}

TEST(CaptureController, WritesEveryChunkBeforeHandingItOnAndDrainsAtStop) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    EXPECT_TRUE(QFile::exists(rig.wav()));
    // Each block gets its own scale (0.2, 0.4, 0.6), so swapped or repeated blocks would not
    // compare equal.
    std::vector<std::vector<float>> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(ramp(1600, 0.2f * float(i + 1)));
        ASSERT_TRUE(rig.backend->deliver(sent.back()));
    }
    ASSERT_TRUE(rig.backend->deliver(std::vector<float>{})); // empty: counted as 0, handed on
    // Nothing waits for the chunks before this: stop itself has to see all four through to the
    // file and the callback before its future finishes.
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);

    EXPECT_EQ(rig.controller->totalSampleCount(), 4800);
    const auto got = rig.chunks();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[size_t(i)].samples, sent[size_t(i)]);
    EXPECT_TRUE(got[3].samples.empty());

    const auto wav = test::readWav(rig.wav());
    ASSERT_EQ(wav.samples.size(), 4800u);
    // 4800 samples of 2 bytes are 9600. The RIFF size leaves out the first 8 bytes of the file, so
    // it is the other 36 bytes of the 44-byte header plus the data.
    EXPECT_EQ(wav.dataSize, 9600u);
    EXPECT_EQ(wav.riffSize, 36u + 9600u);
    // Index 1601 is sample 1 of the second block: 0.4 * -0.99 = -0.396, which becomes -12976.
    EXPECT_EQ(wav.samples[1601], int16_t(std::lrint(sent[1][1] * 32767.f)));
    EXPECT_EQ(test::soxiSamples(rig.wav()), 4800);
    EXPECT_FALSE(rig.controller->secondsSinceLastChunk().has_value());
}

TEST(CaptureController, DropsChunksWhilePausedAndRunsWithoutAFile) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt, rig.collector())), nullptr);
    ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
    EXPECT_FALSE(rig.controller->secondsSinceLastChunk().has_value());
    // The chunk comes in while the run is paused, so it must be neither counted nor handed on,
    // even though the stop below drains the stream.
    rig.backend->deliver(ramp(1000, 0.5f));
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr); // drained while paused
    EXPECT_EQ(rig.controller->totalSampleCount(), 0);
    EXPECT_TRUE(rig.chunks().empty());
    EXPECT_EQ(rig.dir.isValid(), true);
    EXPECT_TRUE(QDir(rig.dir.path()).isEmpty());

    // A new run counts from zero again.
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt, rig.collector())), nullptr);
    rig.backend->deliver(ramp(320, 0.5f));
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    EXPECT_EQ(rig.controller->totalSampleCount(), 320);
}

TEST(CaptureController, FailedBackendStartLeavesNoFileAndPassesTheErrorOn) {
    Rig rig;
    // The script gets the number of the start call, counted from 1 over the backend's life, and
    // returns the error to fail with, or null to succeed.
    rig.backend->setStartScript(
        [](int) { return std::make_exception_ptr(CaptureBackendError::deviceStartFailed(-50)); });
    const auto e =
        errorAs<CaptureBackendError>(outcome(rig.controller->start(rig.wav(), rig.collector())));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status(), -50);
    // The file location is tried before the backend is started, as the second half of the test
    // shows, so a start that fails in the backend must not leave a file behind.
    EXPECT_FALSE(QFile::exists(rig.wav()));
    EXPECT_EQ(rig.controller->state(), CaptureState::idle);
    EXPECT_EQ(rig.controller->totalSampleCount(), 0);

    // An unwritable location fails the start before the backend is asked.
    const auto fileError = errorAs<AudioFileError>(outcome(rig.controller->start(
        rig.dir.filePath(QStringLiteral("missing/folder/capture.wav")), rig.collector())));
    ASSERT_TRUE(fileError.has_value());
    EXPECT_EQ(fileError->reason(), AudioFileError::Reason::cannotCreate);
    EXPECT_EQ(rig.backend->startCalls(), 1);
}

// The restart scenario: the backend stops unasked and does not start again
// (a sound server that is away). The run keeps trying for as long as it
// fails, never more than 2 s apart (0.5 s times the attempt up to that), says
// once, after the fifth failure, that the audio is gone, and a stop ends the
// wait between two attempts.
TEST(CaptureController, ABackendThatStaysAwayIsTriedUntilTheStopWhichFinalizes) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    rig.backend->deliver(ramp(1600, 0.3f));
    ASSERT_TRUE(
        kr::test::processEventsUntil([&] { return rig.controller->totalSampleCount() == 1600; }));

    // Two minutes and more of pauses: 0.5 + 1 + 1.5 s, then 2 s each.
    constexpr int attempts = 64;
    // The first 63 sleeps pass at once on the manual clock; the 64th, after the 64th failed
    // attempt, is held. The retry loop then stands still at a known point where the counts can be
    // checked.
    rig.clock->holdSleepsFrom(attempts);
    rig.backend->setStartScript(
        [](int) { return std::make_exception_ptr(CaptureBackendError::deviceStartFailed(1)); });
    rig.backend->emitStopped(std::string("device unplugged"));
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return rig.clock->heldSleepCount() == 1; }));
    // 64 failures give just two health values: reconnecting at the outset and failed once.
    EXPECT_EQ(rig.healthSoFar(), (std::vector{CaptureHealth::reconnecting, CaptureHealth::failed}));
    // The start that opened the run succeeded before the script was set, hence the 1.
    EXPECT_EQ(rig.backend->startCalls(), 1 + attempts);
    // Failed attempt k is followed by a pause of min(0.5 * k, 2) s: 3 s for the first three and 61
    // * 2 s after them, 125 s in all.
    std::vector<std::chrono::nanoseconds> pauses{500ms, 1000ms, 1500ms};
    pauses.resize(attempts, 2000ms);
    EXPECT_EQ(rig.clock->sleeps(), pauses);
    EXPECT_EQ(rig.controller->state(), CaptureState::running);

    // The held sleep does not run out by itself here, so stop has to interrupt it or its future
    // would not finish.
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    EXPECT_EQ(rig.controller->state(), CaptureState::idle);
    EXPECT_EQ(rig.clock->heldSleepCount(), 0u) << "the stop ended the wait";
    EXPECT_EQ(rig.backend->startCalls(), 1 + attempts) << "no attempt after the stop";
    EXPECT_EQ(test::readWav(rig.wav()).samples.size(), 1600u);
    EXPECT_EQ(test::soxiSamples(rig.wav()), 1600);
}

// Back after far more than five attempts, the source records on into the same
// file; the health goes from lost back to healthy.
TEST(CaptureController, ABackendBackAfterALongOutageRecordsOnIntoTheSameFile) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    const std::vector<float> before = ramp(1600, 0.3f);
    rig.backend->deliver(before);
    ASSERT_TRUE(
        kr::test::processEventsUntil([&] { return rig.controller->totalSampleCount() == 1600; }));

    // Starts 2 to 11 fail: ten attempts, 17 s of pauses.
    rig.backend->setStartScript([](int n) {
        return n <= 11 ? std::make_exception_ptr(CaptureBackendError::deviceStartFailed(1))
                       : nullptr;
    });
    rig.backend->emitStopped();
    // The recovery runs in the background; the third health value is the sign that it is complete.
    ASSERT_TRUE(kr::test::processEventsUntil(
        [&] { return rig.controller->health().bufferedCount() == 3; }));
    EXPECT_EQ(rig.healthSoFar(), (std::vector{CaptureHealth::reconnecting, CaptureHealth::failed,
                                              CaptureHealth::healthy}));
    // The first start, ten failures and the success make 12. Only a failure is followed by a
    // pause, so there are ten of those.
    EXPECT_EQ(rig.backend->startCalls(), 12);
    EXPECT_EQ(rig.clock->sleeps().size(), 10u);
    const std::vector<float> after = ramp(800, 0.6f);
    ASSERT_TRUE(rig.backend->deliver(after));
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);

    const auto wav = test::readWav(rig.wav());
    // 1600 samples from before the outage and 800 from after it, with no silence put in for the
    // gap.
    ASSERT_EQ(wav.samples.size(), 2400u);
    EXPECT_EQ(wav.samples[100], int16_t(std::lrint(before[100] * 32767.f)));
    EXPECT_EQ(wav.samples[1600 + 100], int16_t(std::lrint(after[100] * 32767.f)));
}

// A pause while the controller waits between attempts ends the wait; the
// resume starts the source again.
TEST(CaptureController, APauseDuringTheOutageEndsTheWaitAndTheResumeTriesAgain) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    // Starts 2, 3 and 4 fail. The sleep after start 4 is the third and is held, so the pause comes
    // in while the controller waits.
    rig.clock->holdSleepsFrom(3);
    // Atomic, because the script may run on another thread than the one that sets the flag.
    std::atomic<bool> back{false};
    rig.backend->setStartScript([&back](int n) {
        return n > 1 && !back ? std::make_exception_ptr(CaptureBackendError::deviceStartFailed(1))
                              : nullptr;
    });
    rig.backend->emitStopped();
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return rig.clock->heldSleepCount() == 1; }));
    ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
    EXPECT_TRUE(kr::test::processEventsUntil([&] { return rig.clock->heldSleepCount() == 0; }));
    // Has to be set before the resume, or the next start would fail again.
    back = true;
    ASSERT_EQ(outcome(rig.controller->resume()), nullptr);
    // The new stream may not be there yet when resume() finishes, so delivery is retried until a
    // chunk is taken. Polling ends at the first success, which is why the file holds exactly 320
    // samples.
    ASSERT_TRUE(
        kr::test::processEventsUntil([&] { return rig.backend->deliver(ramp(320, 0.2f)); }));
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    EXPECT_EQ(test::readWav(rig.wav()).samples.size(), 320u);
}

TEST(CaptureController, RestartRecoversAndTheFileContinues) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    rig.backend->deliver(ramp(800, 0.3f));
    ASSERT_TRUE(
        kr::test::processEventsUntil([&] { return rig.controller->totalSampleCount() == 800; }));
    // The second start (the first restart attempt) fails once, the next succeeds.
    rig.backend->setStartScript([](int n) {
        return n == 2 ? std::make_exception_ptr(std::runtime_error("busy")) : nullptr;
    });
    // Moves only the manual clock. No chunk arrives meanwhile, so the silence measures exactly 9
    // s.
    rig.clock->advance(9s);
    EXPECT_NEAR(*rig.controller->secondsSinceLastChunk(), 9.0, 1e-9);
    // The future finishes only once the retry has succeeded, so the checks below need no waiting.
    ASSERT_EQ(outcome(rig.controller->restart()), nullptr);
    EXPECT_EQ(rig.healthSoFar(),
              (std::vector{CaptureHealth::reconnecting, CaptureHealth::healthy}));
    EXPECT_EQ(rig.backend->startCalls(), 3);
    EXPECT_EQ(rig.clock->sleeps(), (std::vector<std::chrono::nanoseconds>{500ms}));
    // The restart begins the measurement anew although no chunk has come yet; otherwise the 9 s of
    // old silence would count against the new stream.
    EXPECT_NEAR(*rig.controller->secondsSinceLastChunk(), 0.0, 1e-9);
    rig.backend->deliver(ramp(800, 0.6f));
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    EXPECT_EQ(rig.controller->totalSampleCount(), 1600);
    EXPECT_EQ(test::readWav(rig.wav()).samples.size(), 1600u);
}

TEST(CaptureController, RestartIsDroppedWhileOneRunsAndIgnoredWhenNotRunning) {
    Rig rig;
    // A restart that does not fit the state succeeds without doing anything, unlike start, stop,
    // pause and resume, which fail with invalidTransition.
    ASSERT_EQ(outcome(rig.controller->restart()), nullptr); // idle
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt)), nullptr);
    ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
    ASSERT_EQ(outcome(rig.controller->restart()), nullptr); // paused
    EXPECT_TRUE(rig.healthSoFar().empty());
    EXPECT_EQ(rig.backend->startCalls(), 1);
    ASSERT_EQ(outcome(rig.controller->resume()), nullptr);

    // A held start leaves its future unfinished, which keeps the restart under way for as long as
    // the test needs it.
    rig.backend->holdStarts(true);
    rig.backend->emitStopped(); // the event watch starts a restart ...
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return rig.backend->heldStartCount() == 1; }));
    ASSERT_EQ(outcome(rig.controller->restart()), nullptr); // ... so this returns at once
    // The first start and the held one; the explicit restart added none.
    EXPECT_EQ(rig.backend->startCalls(), 2);
    // An event during that restart is taken after it and restarts once more.
    rig.backend->emitStopped();
    // Holding stays on, so the start of the second restart is held as well; releasing inside the
    // polled condition frees whichever one is waiting. Two restarts with two health values each
    // make 4.
    ASSERT_TRUE(kr::test::processEventsUntil([&] {
        rig.backend->releaseHeldStarts();
        return rig.backend->startCalls() == 3 && rig.controller->health().bufferedCount() == 4;
    }));
    EXPECT_EQ(rig.healthSoFar(),
              (std::vector{CaptureHealth::reconnecting, CaptureHealth::healthy,
                           CaptureHealth::reconnecting, CaptureHealth::healthy}));
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
}

TEST(CaptureController, StopDuringAHeldRestartStopsTheBackendAgain) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt)), nullptr);
    rig.backend->holdStarts(true);
    auto restart = rig.controller->restart();
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return rig.backend->heldStartCount() == 1; }));
    auto stop = rig.controller->stop();
    // The restart stopped the backend once before its own start, and stop() does so a second time.
    // Waiting for that count makes sure the stop is in before the held start is let go.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return rig.backend->stopCalls() == 2; }));
    rig.backend->releaseHeldStarts();
    ASSERT_EQ(outcome(restart), nullptr);
    ASSERT_EQ(outcome(stop), nullptr);
    EXPECT_EQ(rig.controller->state(), CaptureState::idle);
    EXPECT_EQ(rig.backend->stopCalls(), 3) << "the late start is stopped once more";
    // No healthy follows, because the run is already over when the late start succeeds.
    EXPECT_EQ(rig.healthSoFar(), (std::vector{CaptureHealth::reconnecting}));
}

TEST(CaptureController, WriteFailureIsReportedWhileChunksKeepFlowing) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    // Cap the size of files this process may write: the second chunk no longer
    // fits, so the write fails with EFBIG instead of a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered: an ordinary process could not raise a lowered hard limit
    // again.
    rlimit cap = old;
    // Room for the 44-byte header and one block of 1600 two-byte samples, 3244 bytes in all.
    cap.rlim_cur = 44 + 3200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
    rig.backend->deliver(ramp(1600, 0.5f));
    rig.backend->deliver(ramp(1600, 0.5f));
    rig.backend->deliver(ramp(1600, 0.5f));
    // A chunk is written before it is handed on, so with three chunks received the failing write
    // has already happened under the cap. Raising the limit earlier could let the second chunk
    // through.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return rig.chunks().size() == 3; }));
    // The limit holds for the whole process, so it is put back before anything else writes.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);

    // A failed write takes nothing from the count or the callback: 4800 samples here against 1600
    // in the file.
    EXPECT_EQ(rig.controller->totalSampleCount(), 4800);
    auto problems = rig.controller->problems();
    const auto problem = problems.tryNext();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->kind, CaptureProblem::Kind::recordingWriteFailed);
    const auto e = errorAs<AudioFileError>(problem->error);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->reason(), AudioFileError::Reason::writeFailed);
    EXPECT_FALSE(problems.tryNext().has_value()) << "reported once per run";
    // The file holds the chunk written before the failure, with a sound header.
    EXPECT_EQ(test::readWav(rig.wav()).samples.size(), 1600u);
    EXPECT_EQ(test::soxiSamples(rig.wav()), 1600);
}

TEST(CaptureController, StreamErrorIsReportedByAwaitConsumption) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->awaitConsumption()), nullptr); // no run
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt, rig.collector())), nullptr);
    rig.backend->deliver(ramp(1000, 0.5f));
    // The error follows the chunk in the stream, so the 1000 samples before it must still be
    // consumed and counted.
    rig.backend->failStream(std::make_exception_ptr(
        AudioFileError(AudioFileError::Reason::readFailed, -5, QStringLiteral("x"))));
    const auto e = errorAs<AudioFileError>(outcome(rig.controller->awaitConsumption()));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->reason(), AudioFileError::Reason::readFailed);
    EXPECT_EQ(rig.controller->totalSampleCount(), 1000);
    // The same failure reaches both the caller that waits for the end and the problems() stream.
    auto problems = rig.controller->problems();
    const auto p = problems.tryNext();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->kind, CaptureProblem::Kind::sourceFailed);
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
}

// An import that did not come through whole ends normally: its chunks are all
// consumed and the shortfall is the value of awaitConsumption(), not an error.
TEST(CaptureController, ImportShortfallIsAValueOfAwaitConsumption) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    rig.backend->deliver(ramp(1600, 0.5f));
    rig.backend->deliver(ramp(1600, 0.5f));
    // 0.2 s are the 3200 samples of the two chunks at 16 kHz, against 61 s stated.
    auto shortfall = ImportShortfall::judge(0.2, 61.0, 0, 0, std::nullopt);
    ASSERT_TRUE(shortfall.has_value());
    // The shortfall travels through the stream as an exception, but the controller has to treat it
    // as a normal end: no error from the future and nothing in problems().
    rig.backend->failStream(std::make_exception_ptr(*shortfall));
    auto ended = rig.controller->awaitConsumption();
    ASSERT_EQ(outcome(ended), nullptr);
    const std::optional<ImportShortfall> value = ended.result();
    ASSERT_TRUE(value.has_value());
    EXPECT_DOUBLE_EQ(value->importedSeconds, 0.2);
    EXPECT_EQ(value->statedSeconds, 61.0);
    EXPECT_EQ(rig.controller->totalSampleCount(), 3200);
    EXPECT_FALSE(rig.controller->problems().tryNext().has_value());
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    EXPECT_EQ(test::soxiSamples(rig.wav()), 3200);
    // A stream that ends plainly gives nothing.
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt, rig.collector())), nullptr);
    rig.backend->deliver(ramp(800, 0.5f));
    // A null error ends the stream normally.
    rig.backend->failStream(nullptr);
    auto plain = rig.controller->awaitConsumption();
    ASSERT_EQ(outcome(plain), nullptr);
    EXPECT_FALSE(plain.result().has_value());
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
}

TEST(CaptureController, CanBeDroppedMidRunAndMidRestart) {
    {
        Rig rig;
        ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
        // No chunk has arrived yet, so the time counts from the start, and the manual clock has
        // not moved since.
        EXPECT_EQ(rig.controller->secondsSinceLastChunk(), 0.0);
        for (int i = 0; i < 20; ++i)
            rig.backend->deliver(ramp(160, 0.1f));
        rig.controller.reset(); // no stop: threads end, nothing hangs
    }
    {
        // A restart that waits on the real clock between failed attempts is cut
        // short when the controller goes away.
        auto backend = std::make_unique<test::ScriptedCaptureBackend>();
        auto* b = backend.get();
        auto controller = std::make_unique<CaptureController>(std::move(backend));
        ASSERT_EQ(outcome(controller->start(std::nullopt)), nullptr);
        b->setStartScript(
            [](int) { return std::make_exception_ptr(CaptureBackendError::noCaptureContent()); });
        b->emitStopped();
        // The second start is the first attempt to fail, so the controller is in its 0.5 s pause
        // or about to enter it when it is dropped.
        ASSERT_TRUE(kr::test::processEventsUntil([&] { return b->startCalls() >= 2; }));
        controller.reset(); // returns: the pending pause is cut short
    }
}

TEST(CaptureController, ABackendFutureWithoutAResultFailsTheStart) {
    // A backend whose start ends with neither a stream nor an error of its own.
    class Dropping final : public CaptureBackend {
    public:
        QFuture<AudioChunkStream> start() override {
            // Destroying an unfinished QPromise cancels its future. The waiting controller is
            // released, but there is no result for it to take.
            QPromise<AudioChunkStream> p;
            p.start();
            return p.future(); // the promise goes away unfinished
        }
        QFuture<void> pause() override { return readyFuture(); }
        QFuture<void> resume() override { return readyFuture(); }
        QFuture<void> stop() override { return readyFuture(); }
    };
    CaptureController controller(std::make_unique<Dropping>());
    EXPECT_TRUE(errorAs<CancellationError>(outcome(controller.start(std::nullopt))).has_value());
    EXPECT_EQ(controller.state(), CaptureState::idle);
}

// A caller waiting for the end of the file's consumption while another stops
// the capture: both learn of the end (a stop during an import must not leave
// the import waiting forever).
TEST(CaptureController, EveryOperationWaitingForTheEndOfAStreamIsResumed) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
    rig.backend->deliver(ramp(1000, 0.5f));
    // Both futures are asked for while the stream is open, so the end of the stream has to finish
    // each of them.
    auto first = rig.controller->awaitConsumption();
    auto second = rig.controller->awaitConsumption();
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    // Polls with a limit, so a future that stays unfinished fails the test after 5 s, where
    // outcome() would go on waiting.
    QElapsedTimer waited;
    waited.start();
    while (!(first.isFinished() && second.isFinished()) && waited.elapsed() < 5000)
        QThread::msleep(5);
    ASSERT_TRUE(first.isFinished());
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(outcome(first), nullptr);
    EXPECT_EQ(outcome(second), nullptr);
    EXPECT_FALSE(first.result().has_value()) << "a stopped stream fell short of nothing";
    EXPECT_FALSE(second.result().has_value());
    EXPECT_EQ(outcome(rig.controller->awaitConsumption()), nullptr) << "none running: at once";
}

// The backend's stream ends while the run is paused: reported while paused, or
// cut short by a pause that came in during a restart. The resume then starts
// the backend afresh instead of resuming a stream that no longer exists, and
// the file goes on with what it delivers.
TEST(CaptureController, AResumeStartsTheBackendAgainWhenItsStreamEndedAroundThePause) {
    // startsBeforeResume counts the first start and any that a restart made before the resume.
    // health is the whole list expected once the resume has recovered the stream.
    struct Case {
        const char* name;
        std::function<void(Rig&)> loseStreamAroundPause;
        int startsBeforeResume;
        std::vector<CaptureHealth> health;
    };
    const Case cases[] = {
        {"ended while paused",
         [](Rig& rig) {
             // The pause comes first, so the loss of the stream is reported at a time when no
             // restart may begin.
             ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
             rig.backend->failStream(nullptr);
             rig.backend->emitStopped(std::string("device removed"));
             // The event is taken while still paused.
             ASSERT_TRUE(kr::test::processEventsUntil(
                 [&] { return rig.backend->events().bufferedCount() == 0; }));
             // An empty queue shows only that the event was taken. The extra 100 ms give the
             // controller time to act on it, so that a restart begun while paused would show in
             // startCalls.
             kr::test::processEventsFor(100);
         },
         1,
         {CaptureHealth::reconnecting, CaptureHealth::healthy}},
        {"paused during a restart",
         [](Rig& rig) {
             // Holding the start keeps the restart open while the pause comes in.
             rig.backend->holdStarts(true);
             rig.backend->emitStopped(std::string("device removed"));
             ASSERT_TRUE(
                 kr::test::processEventsUntil([&] { return rig.backend->heldStartCount() == 1; }));
             ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
             // Turned off before the release, or the start that the resume makes later would be
             // held too.
             rig.backend->holdStarts(false);
             rig.backend->releaseHeldStarts();
             // The restart finds the run paused and stops the backend again.
             ASSERT_TRUE(
                 kr::test::processEventsUntil([&] { return rig.backend->stopCalls() == 2; }));
         },
         2,
         {CaptureHealth::reconnecting, CaptureHealth::reconnecting, CaptureHealth::healthy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_EQ(outcome(rig.controller->start(rig.wav(), rig.collector())), nullptr);
        ASSERT_TRUE(rig.backend->deliver(ramp(800, 0.3f)));
        ASSERT_TRUE(kr::test::processEventsUntil(
            [&] { return rig.controller->totalSampleCount() == 800; }));
        c.loseStreamAroundPause(rig);
        EXPECT_EQ(rig.backend->startCalls(), c.startsBeforeResume);

        ASSERT_EQ(outcome(rig.controller->resume()), nullptr);
        EXPECT_EQ(rig.controller->state(), CaptureState::running);
        // resume() may finish before the new start has been asked for, so the count is waited for.
        ASSERT_TRUE(kr::test::processEventsUntil(
            [&] { return rig.backend->startCalls() == c.startsBeforeResume + 1; }));
        EXPECT_EQ(rig.backend->resumeCalls(), 0) << "no resume of a stream that has ended";
        ASSERT_TRUE(kr::test::processEventsUntil(
            [&] { return rig.controller->health().bufferedCount() == c.health.size(); }));
        // The second case has reconnecting twice: once from the restart that the pause cut short
        // and once from the resume.
        EXPECT_EQ(rig.healthSoFar(), c.health);
        EXPECT_TRUE(rig.backend->deliver(ramp(800, 0.6f))) << "the new stream is read";
        ASSERT_TRUE(kr::test::processEventsUntil(
            [&] { return rig.controller->totalSampleCount() == 1600; }));
        ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
        // 800 samples from each of the two streams, in one file.
        EXPECT_EQ(test::readWav(rig.wav()).samples.size(), 1600u);
        EXPECT_EQ(rig.chunks().size(), 2u);
    }
}

// A stop reported while paused and then overtaken by the user's own stop
// leaves nothing to restart.
TEST(CaptureController, AStopReportedWhilePausedIsForgottenByStop) {
    Rig rig;
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt)), nullptr);
    ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
    rig.backend->emitStopped();
    ASSERT_TRUE(
        kr::test::processEventsUntil([&] { return rig.backend->events().bufferedCount() == 0; }));
    // Gives the controller time to note the reported stop, so that there is something for stop()
    // to forget.
    kr::test::processEventsFor(100);
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
    ASSERT_EQ(outcome(rig.controller->start(std::nullopt)), nullptr);
    ASSERT_EQ(outcome(rig.controller->pause()), nullptr);
    // Belongs to a new run whose stream is intact, so it has to reach the backend as a plain
    // resume.
    ASSERT_EQ(outcome(rig.controller->resume()), nullptr);
    // Leaves time for a restart left over from the first run to show itself before the counts are
    // read.
    kr::test::processEventsFor(100);
    // One start per run: the event of the first run must cause none in the second.
    EXPECT_EQ(rig.backend->startCalls(), 2);
    EXPECT_EQ(rig.backend->resumeCalls(), 1);
    EXPECT_TRUE(rig.healthSoFar().empty());
    ASSERT_EQ(outcome(rig.controller->stop()), nullptr);
}
