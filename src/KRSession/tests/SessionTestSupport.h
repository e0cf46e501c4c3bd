#pragma once

// Shared pieces of this module's tests of the recording session: a recorder of
// its reports and changes, a "hearing" for the scripted recognizer that hears
// speech wherever there is sound, and a fixture that builds the session over a
// scripted live backend, a clock the test moves, a recording keep-awake and a
// wake monitor the test drives.

#include "KRSession/RecordingSession.h"
#include "KRTestSupport.h"
#include "ManualSessionClock.h"
#include "RecordingKeepAwake.h"
#include "RecordingSessionTestAccess.h"
#include "ScriptedCaptureBackend.h"
#include "ScriptedTranscriber.h"
#include "SessionSound.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kr::test {

using namespace std::chrono_literals;

// The session's reports (started, advanced, ended) and how often each field
// of its state changed, recorded.
struct ReportLog {
    int started = 0;
    std::vector<kr::session::SessionSnapshot> advanced;
    std::vector<double> advancedAt; // the clock's seconds at each snapshot
    std::vector<kr::session::SessionSnapshot> ended;
    // isWrappingUp as the session was when it reported the end.
    std::vector<bool> wrappingUpAtEnd;
    std::map<kr::session::RecordingSession::Field, int> changes;
    // Changes of what a status line is made of.
    int statusChanges = 0;

    int changesOf(kr::session::RecordingSession::Field field) const {
        const auto it = changes.find(field);
        return it == changes.end() ? 0 : it->second;
    }
    void attach(kr::session::RecordingSession& session,
                const std::shared_ptr<kr::session::SessionClock>& clock);
};

// The session over a scripted live backend and recognizer, a manual clock, an
// in-memory settings store, a private recordings folder, a recording
// keep-awake and a wake monitor the test drives. Further backends (after a
// rebuild) are scripted too and listed in `backends`.
class SessionFixture : public ::testing::Test {
protected:
    using Session = kr::session::RecordingSession;
    using Field = Session::Field;
    using Access = kr::session::RecordingSessionTestAccess;

    void SetUp() override;
    void TearDown() override;

    // Builds the session (once the test has adjusted the settings store).
    Session& make(double stallThreshold = 6, double snapshotInterval = 15);
    // Starts a live recording and lets the consumer load the model.
    void startLive();
    void stopAndWait();
    // The backend of the current controller.
    ScriptedCaptureBackend& backend() { return *backends.back(); }
    // Delivers samples and waits until the controller has taken them.
    void deliver(const std::vector<float>& samples);
    std::vector<QString> recordings() const;

    QTemporaryDir dir;
    QString recordingsDir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    std::shared_ptr<ScriptedTranscriber> transcriber = std::make_shared<ScriptedTranscriber>();
    std::shared_ptr<RecordingKeepAwake::Log> awake = std::make_shared<RecordingKeepAwake::Log>();
    std::shared_ptr<kr::session::WakeMonitor> wake = std::make_shared<kr::session::WakeMonitor>();
    std::vector<ScriptedCaptureBackend*> backends;
    struct BackendRequest {
        AudioSource source;
        bool voiceIsolation;
    };
    std::vector<BackendRequest> backendRequests;
    ReportLog reports;
    std::unique_ptr<Session> model;
};

} // namespace kr::test
