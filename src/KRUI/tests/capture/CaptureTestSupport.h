#pragma once

// Shared pieces of the recording-session tests (with the manual clock and
// the recording keep-awake of KRSession's test support): a recorder of the
// model's reports, a "hearing" for the scripted recognizer that hears
// speech wherever there is sound, and a fixture that builds the model over a
// scripted live backend.

#include "KRTestSupport.h"
#include "ManualSessionClock.h"
#include "RecordingKeepAwake.h"
#include "RecordingSessionTestAccess.h"
#include "ScriptedCaptureBackend.h"
#include "ScriptedTranscriber.h"
#include "SessionSound.h"
#include "capture/CaptureViewModel.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace kr::ui {

// Reaches the model's session's private state for assertions only.
struct CaptureViewModelTestAccess {
    CaptureViewModel& m;
    session::RecordingSessionTestAccess session() const { return {m.session()}; }
    std::shared_ptr<CaptureController> controller() const { return session().controller(); }
    kr::session::KeepAwake* keepAwake() const { return session().keepAwake(); }
    bool wakeObserverInstalled() const { return session().wakeObserverInstalled(); }
    bool watchdogRunning() const { return session().watchdogRunning(); }
    double committedThrough() const { return session().committedThrough(); }
    const kr::session::LanguageVotes& votes() const { return session().votes(); }
    double transcribedThrough() const { return session().transcribedThrough(); }
    std::optional<double> importDuration() const { return session().importDuration(); }
    std::optional<double> lastSnapshotAt() const { return session().lastSnapshotAt(); }
    bool isStarting() const { return session().isStarting(); }
    bool runIsGated() const { return session().runIsGated(); }
    bool consumerRunning() const { return session().consumerRunning(); }
    // Samples the controller has handed on, each after its write to the file.
    int64_t capturedSamples() const { return session().capturedSamples(); }
    QCoro::Task<void> applyUpdate(transcription::TranscriptUpdate u) {
        return session().applyUpdate(std::move(u));
    }
    void noteTranscription(bool failing) { session().noteTranscription(failing); }
    // A message of the owner's words (as showNotice() gives it, but in place
    // of whatever is shown).
    void setLastError(std::optional<QString> e) {
        session().setNotice(e ? std::optional(session::RecordingNotice::said(*e)) : std::nullopt);
    }
    void clearLastError() { session().setNotice(std::nullopt); }
    void setTranscriptLag(session::TranscriptLag lag) { session().setTranscriptLag(lag); }
};

} // namespace kr::ui

namespace kr::test {

using namespace std::chrono_literals;

// The model's reports (started, advanced, ended), recorded.
struct ReportLog {
    int started = 0;
    std::vector<kr::session::SessionSnapshot> advanced;
    std::vector<double> advancedAt; // the clock's seconds at each snapshot
    std::vector<kr::session::SessionSnapshot> ended;
    // isWrappingUp as the ended hook saw it.
    std::vector<bool> wrappingUpAtEnd;

    void attach(ui::CaptureViewModel& model,
                const std::shared_ptr<kr::session::SessionClock>& clock);
};

// The model over a scripted live backend and recognizer, a manual clock, an
// in-memory settings store, a private recordings folder, a recording
// keep-awake and a wake monitor the test drives. Further backends (after a
// rebuild) are scripted too and listed in `backends`.
class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the model (once the test has adjusted the settings store).
    ui::CaptureViewModel& make(double stallThreshold = 6, double snapshotInterval = 15);
    // The speech model's lookup that make() gives the model (none: the
    // plain message when it does not load).
    std::optional<ModelFolders::Lookup> speechModel;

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
    std::unique_ptr<ui::CaptureViewModel> model;
};

} // namespace kr::test
