#pragma once

#include <KRAudioCapture/CaptureClock.h>
#include <KRCore/Identifiers.h>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <stop_token>

namespace kr::session {

// Time as the recording session reads it. Everything that measures (elapsed
// time, the spacing of snapshots, the stall and wake checks) uses the monotonic
// now(), so a step of the wall clock or a suspend that was not inhibited can
// neither stretch a duration nor make it negative; the wall clock only dates a
// recording (its start date and file name). The session's periodic tasks sleep
// through wait(). The clock is also the capture controller's (CaptureClock),
// so the controller's "seconds since the last chunk" and the session's own
// timers run on one time line. Tests inject a clock whose time they move.
class SessionClock : public CaptureClock {
public:
    // The current date and time.
    virtual Date wallNow() const = 0;
    // Resumes the awaiting coroutine on its own thread after `duration`, or as
    // soon as `stop` asks to stop (at once when it already has).
    virtual QCoro::Task<void> wait(std::chrono::nanoseconds duration, std::stop_token stop) = 0;

    // The steady clock and the system's date; waits run on the caller's event
    // loop.
    static std::shared_ptr<SessionClock> system();

    // now() as seconds.
    double seconds() const { return std::chrono::duration<double>(now()).count(); }
};

} // namespace kr::session
