#pragma once

// The fixture of this module's tests of the recording session: the shared
// one (RecordingFixture.h) over the session itself, with the names the tests
// use for it.

#include "RecordingFixture.h"

namespace kr::test {

class SessionFixture : public RecordingFixture<kr::session::RecordingSession> {
protected:
    using Session = kr::session::RecordingSession;
    using Field = Session::Field;
    using Access = kr::session::RecordingSessionTestAccess;

    // Builds the session (once the test has adjusted the settings store).
    Session& make(double stallThreshold = 6, double snapshotInterval = 15);
};

} // namespace kr::test
