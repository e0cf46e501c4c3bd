#pragma once

// The capture model's tests: reach into the model's session for assertions,
// and the fixture of KRSession's test support (RecordingFixture.h) over the
// model rather than the bare session.

#include "RecordingFixture.h"
#include "capture/CaptureViewModel.h"

#include <QObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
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

// Counts the changes of the recording's fields that a list or a rule names
// (ui::onCapture), as a signal spy counts a signal.
class ChangeCount {
public:
    ChangeCount(const ui::CaptureViewModel* model,
                std::initializer_list<ui::CaptureViewModel::Field> fields) {
        ui::onCapture(model, &context_, fields, [this] { ++count_; });
    }
    ChangeCount(const ui::CaptureViewModel* model, bool (*which)(ui::CaptureViewModel::Field)) {
        ui::onCapture(model, &context_, which, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

class CaptureFixture : public RecordingFixture<ui::CaptureViewModel> {
protected:
    // Builds the model (once the test has adjusted the settings store).
    ui::CaptureViewModel& make(double stallThreshold = 6, double snapshotInterval = 15);
    // The speech model's lookup that make() gives the model (none: the
    // plain message when it does not load).
    std::optional<ModelFolders::Lookup> speechModel;
};

} // namespace kr::test
