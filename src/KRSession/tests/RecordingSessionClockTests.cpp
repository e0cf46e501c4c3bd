// What keeps a recording going beside its audio, on a clock the test moves:
// elapsed time, the idle-sleep assertion, the stall watchdog, wake recovery and
// the capture's health.
#include "SessionTestSupport.h"

#include <KRCore/Settings.h>
#include <QCoroFuture>

using namespace kr;

namespace kr::test {
namespace {

class RecordingClock : public SessionFixture {
protected:
    int starts() { return backend().startCalls(); }
};

// The clock runs with the audio here, as it does while the sound comes (the
// duration is the recording's: with the sound away, see
// SoundThatGoesAwayIsSaidAndItsReturnRecordsOnIntoTheSameFile).
TEST_F(RecordingClock, ElapsedCountsRunningTimeOnlyAndTheDurationIsExact) {
    make();
    startLive();
    EXPECT_EQ(model->elapsed(), 0);
    deliver(tone(3));
    advanceInSteps(*clock, 3s);
    EXPECT_EQ(model->elapsed(), 3);

    run(model->pause());
    EXPECT_EQ(model->elapsed(), 3);
    advanceInSteps(*clock, 100s, 10s);
    EXPECT_EQ(model->elapsed(), 3) << "a pause of any length adds nothing";

    run(model->resume());
    deliver(tone(2));
    advanceInSteps(*clock, 2s);
    EXPECT_EQ(model->elapsed(), 5);
    // Between two refreshes of the clock: the duration is what was recorded up
    // to the stop, not the last refresh.
    deliver(tone(0.3));
    clock->advance(300ms);
    EXPECT_EQ(model->elapsed(), 5);
    stopAndWait();
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_DOUBLE_EQ(reports.ended[0].duration, 5.3);
    EXPECT_DOUBLE_EQ(model->lastDuration(), 5.3);
    EXPECT_EQ(model->elapsed(), 0) << "the clock is back at zero once stopped";
}

TEST_F(RecordingClock, AStepOfTheWallClockNeitherStretchesNorShrinksADuration) {
    make();
    const Date startDate = clock->wallNow();
    startLive();
    EXPECT_EQ(model->startedAt(), startDate);
    deliver(tone(12));
    advanceInSteps(*clock, 4s);
    clock->stepWallClock(-7200); // the system clock is set back two hours
    advanceInSteps(*clock, 6s);
    clock->stepWallClock(+86400); // and a day forward
    advanceInSteps(*clock, 2s);
    EXPECT_EQ(model->elapsed(), 12);
    stopAndWait();
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_DOUBLE_EQ(reports.ended[0].duration, 12);
    EXPECT_EQ(reports.ended[0].startedAt, startDate) << "the start date is the wall clock's";
}

TEST_F(RecordingClock, TheWatchdogRestartsAfterMoreThanTheThresholdNotAtIt) {
    make(/*stallThreshold*/ 6);
    startLive(); // the start counts as a chunk
    for (int second = 1; second <= 6; ++second) {
        advanceInSteps(*clock, 1s, 1s);
        EXPECT_EQ(starts(), 1) << "no restart after " << second << " s";
    }
    const int before = reports.changesOf(Field::captureHealth);
    advanceInSteps(*clock, 1s, 1s);
    ASSERT_TRUE(processEventsUntil([&] { return starts() == 2; })) << "restarted after 7 s";
    ASSERT_TRUE(
        processEventsUntil([&] { return reports.changesOf(Field::captureHealth) == before + 2; }));
    EXPECT_EQ(model->captureHealth(), CaptureHealth::healthy);

    // Audio flows again: no further restart.
    for (int i = 0; i < 10; ++i) {
        deliver(tone(0.5));
        advanceInSteps(*clock, 1s, 1s);
    }
    EXPECT_EQ(starts(), 2);
}

TEST_F(RecordingClock, TheWatchdogStaysQuietWhileTheCaptureReconnects) {
    make();
    startLive();
    backend().holdStarts(true);
    advanceInSteps(*clock, 7s, 1s);
    ASSERT_TRUE(processEventsUntil([&] { return backend().heldStartCount() == 1; }));
    ASSERT_TRUE(
        processEventsUntil([&] { return model->captureHealth() == CaptureHealth::reconnecting; }));
    advanceInSteps(*clock, 20s, 1s);
    EXPECT_EQ(starts(), 2) << "one restart at a time";
    backend().holdStarts(false);
    backend().releaseHeldStarts();
    ASSERT_TRUE(
        processEventsUntil([&] { return model->captureHealth() == CaptureHealth::healthy; }));
}

TEST_F(RecordingClock, NothingRestartsAPausedRecording) {
    make();
    startLive();
    run(model->pause());
    advanceInSteps(*clock, 30s, 1s);
    wake->notifyWake();
    pump(30);
    EXPECT_EQ(starts(), 1);
}

TEST_F(RecordingClock, AWakeRestartsALiveCaptureSilentForMoreThanTwoSeconds) {
    make();
    startLive();
    deliver(tone(0.2));
    advanceInSteps(*clock, 2s, 1s);
    wake->notifyWake();
    pump(30);
    EXPECT_EQ(starts(), 1) << "2 s is not a gap";
    clock->advance(500ms);
    wake->notifyWake();
    ASSERT_TRUE(processEventsUntil([&] { return starts() == 2; }));
}

// A source that stays away is said to be gone after five attempts and is
// tried on until it is back.
TEST_F(RecordingClock, ACaptureWhoseRestartsFailIsTriedOnUntilItIsBack) {
    make();
    startLive();
    // Every later start of the backend fails: five attempts, then "failed".
    backend().setStartScript([](int n) {
        return n > 1 ? std::make_exception_ptr(CaptureBackendError::deviceStartFailed(-1))
                     : nullptr;
    });
    advanceInSteps(*clock, 7s, 1s);
    // The controller pauses between attempts on the same clock.
    for (int i = 0; i < 40 && model->captureHealth() != CaptureHealth::failed; ++i)
        advanceInSteps(*clock, 500ms, 500ms);
    ASSERT_EQ(model->captureHealth(), CaptureHealth::failed);
    EXPECT_EQ(starts(), 6);
    EXPECT_EQ(model->state(), CaptureState::running) << "the recording goes on";

    // Tried on from then on: the controller takes its pauses on this clock
    // from its own thread, so the clock moves on in steps until it has.
    for (int i = 0; i < 400 && starts() < 11; ++i)
        advanceInSteps(*clock, 500ms, 500ms);
    EXPECT_GE(starts(), 11);
    EXPECT_EQ(model->captureHealth(), CaptureHealth::failed);
    const int tried = starts();

    backend().setStartScript({});
    for (int i = 0; i < 20 && model->captureHealth() != CaptureHealth::healthy; ++i)
        advanceInSteps(*clock, 500ms, 500ms);
    ASSERT_EQ(model->captureHealth(), CaptureHealth::healthy);
    EXPECT_EQ(starts(), tried + 1);
}

TEST_F(RecordingClock, TheWakeObserverBelongsToOneRecordingAtATime) {
    make();
    EXPECT_FALSE(Access{*model}.wakeObserverInstalled());
    for (int recording = 0; recording < 2; ++recording) {
        startLive();
        EXPECT_TRUE(Access{*model}.wakeObserverInstalled());
        stopAndWait();
        EXPECT_FALSE(Access{*model}.wakeObserverInstalled());
    }
    const int before = starts();
    advanceInSteps(*clock, 10s, 1s);
    wake->notifyWake();
    pump(20);
    EXPECT_EQ(starts(), before);
}

TEST_F(RecordingClock, TheSleepAssertionFollowsSourceAndPause) {
    struct Case {
        const char* name;
        AudioSource source;
        kr::session::KeepAwake::Kind kind;
    };
    const Case cases[] = {
        {"system audio keeps the display awake", AudioSource::system,
         kr::session::KeepAwake::Kind::display},
        {"the microphone keeps the system awake", AudioSource::microphone,
         kr::session::KeepAwake::Kind::system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->set(settings::audioSource.key(), rawValue(c.source));
        make();
        EXPECT_FALSE(Access{*model}.keepAwake()->isHeld()) << "made, not held";
        startLive();
        EXPECT_EQ(Access{*model}.keepAwake()->kind(), c.kind);
        EXPECT_TRUE(Access{*model}.keepAwake()->isHeld());
        run(model->pause());
        EXPECT_FALSE(Access{*model}.keepAwake()->isHeld());
        run(model->resume());
        EXPECT_TRUE(Access{*model}.keepAwake()->isHeld());
        stopAndWait();
        EXPECT_FALSE(Access{*model}.keepAwake()->isHeld());
        model.reset();
        backends.clear();
    }
}

TEST_F(RecordingClock, HealthIsMirroredAndARepeatedValueDoesNotNotify) {
    make();
    startLive();
    const int statusBefore = reports.statusChanges;
    const int healthBefore = reports.changesOf(Field::captureHealth);
    run([](std::shared_ptr<CaptureController> c) -> QCoro::Task<void> {
        co_await c->restart();
    }(Access{*model}.controller()));
    ASSERT_TRUE(processEventsUntil(
        [&] { return reports.changesOf(Field::captureHealth) == healthBefore + 2; }));
    EXPECT_EQ(model->captureHealth(), CaptureHealth::healthy);
    EXPECT_EQ(reports.statusChanges, statusBefore + 2) << "reconnecting, then healthy again";
}

} // namespace
} // namespace kr::test
