#pragma once

#include <KRAudioCapture/SleepAssertion.h>
#include <QString>
#include <functional>
#include <memory>

namespace kr::session {

// The idle-sleep assertion a recording holds while it records (not while
// paused). An interface over SleepAssertion, so that tests can see which kind a
// recording asked for and when it was held.
class KeepAwake {
public:
    using Kind = SleepAssertion::Kind;
    using Factory = std::function<std::unique_ptr<KeepAwake>(Kind, const QString& reason)>;

    virtual ~KeepAwake();
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool isHeld() const = 0;
    virtual Kind kind() const = 0;
    // Whether the computer itself is kept from sleeping; a recording whose
    // begin() did not get that says the computer may sleep.
    virtual bool keepsComputerAwake() const { return isHeld(); }

    // Assertions through the system's inhibitors (SleepAssertion on the
    // session's buses); a missing bus leaves them unheld, silently.
    static Factory system();
};

} // namespace kr::session
