// What the capture model says of the recording's clock and capture health:
// the elapsed text, the status line and word while the capture reconnects or
// is lost, and the model's signals (its own and the session's one change
// report) following the session's changes. The
// behaviour itself is the session's (KRSession's tests).
#include "CaptureTestSupport.h"

#include <QCoroFuture>
#include <QSignalSpy>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

using Access = CaptureViewModelTestAccess;

class RecordingClock : public CaptureFixture {
protected:
    int starts() { return backend().startCalls(); }
};

TEST_F(RecordingClock, TheStatusSaysTheClockAndTheCapturesHealth) {
    make();
    kr::test::ChangeCount status(model.get(), &session::RecordingSession::isStatus);
    kr::test::ChangeCount health(model.get(), {CaptureViewModel::Field::captureHealth});
    int healthReports = 0;
    QObject::connect(model.get(), &CaptureViewModel::changed,
                     [&](session::RecordingSession::Field field) {
                         if (field == session::RecordingSession::Field::captureHealth)
                             ++healthReports;
                     });
    startLive();
    advanceInSteps(*clock, 3s);
    EXPECT_EQ(model->elapsedText(), "00:03");
    EXPECT_EQ(model->statusText(), "Recording…");

    // A restart: reconnecting, then healthy again, each said once.
    const int statusBefore = status.count();
    run([](std::shared_ptr<CaptureController> c) -> QCoro::Task<void> {
        co_await c->restart();
    }(Access{*model}.controller()));
    ASSERT_TRUE(processEventsUntil([&] { return health.count() == 2; }));
    EXPECT_EQ(status.count(), statusBefore + 2);
    EXPECT_EQ(healthReports, 2) << "the session's one change report, passed on";
    EXPECT_FALSE(model->isCaptureDegraded());

    // Held while it reconnects.
    backend().holdStarts(true);
    advanceInSteps(*clock, 7s, 1s);
    ASSERT_TRUE(
        processEventsUntil([&] { return model->captureHealth() == CaptureHealth::reconnecting; }));
    EXPECT_EQ(model->statusText(), "Reconnecting audio…");
    EXPECT_EQ(model->statusWord(), "Reconnecting audio…");
    EXPECT_FALSE(model->showsElapsed());
    backend().holdStarts(false);
    backend().releaseHeldStarts();
    ASSERT_TRUE(
        processEventsUntil([&] { return model->captureHealth() == CaptureHealth::healthy; }));

    // Lost: every later start fails.
    backend().setStartScript([](int n) {
        return n > 1 ? std::make_exception_ptr(CaptureBackendError::deviceStartFailed(-1))
                     : nullptr;
    });
    advanceInSteps(*clock, 7s, 1s);
    for (int i = 0; i < 40 && model->captureHealth() != CaptureHealth::failed; ++i)
        advanceInSteps(*clock, 500ms, 500ms);
    ASSERT_EQ(model->captureHealth(), CaptureHealth::failed);
    EXPECT_EQ(model->statusText(), "Audio disconnected");
    backend().setStartScript({});
    for (int i = 0; i < 20 && model->captureHealth() != CaptureHealth::healthy; ++i)
        advanceInSteps(*clock, 500ms, 500ms);
    ASSERT_EQ(model->captureHealth(), CaptureHealth::healthy);
    EXPECT_EQ(model->statusText(), "Recording…");

    stopAndWait();
    EXPECT_EQ(model->elapsedText(), "00:00");
}

} // namespace
