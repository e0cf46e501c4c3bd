#pragma once

// Reaches a recording session's private state, for tests' assertions and the
// few steps a test takes by hand (an update applied, a pass's health, a
// notice set).
#include "KRSession/RecordingSession.h"

namespace kr::session {

struct RecordingSessionTestAccess {
    RecordingSession& s;
    std::shared_ptr<CaptureController> controller() const { return s.controller_; }
    KeepAwake* keepAwake() const { return s.keepAwake_.get(); }
    bool wakeObserverInstalled() const { return bool(s.wakeConnection_); }
    bool watchdogRunning() const { return s.watchdogTask_.isValid(); }
    double committedThrough() const { return s.s_.committedThrough; }
    const LanguageVotes& votes() const { return s.languageVotes_; }
    double transcribedThrough() const { return s.accumulator_.transcribedThrough(); }
    std::optional<double> importDuration() const { return s.s_.importDuration; }
    std::optional<double> lastSnapshotAt() const { return s.lastSnapshotAt_; }
    bool isStarting() const { return s.isStarting_; }
    bool runIsGated() const { return s.runIsGated_; }
    bool consumerRunning() const { return s.chunkTask_.isValid() && !s.chunkTask_.isFinished(); }
    // Samples the controller has handed on, each after its write to the file.
    int64_t capturedSamples() const { return s.capturedCount_ ? s.capturedCount_->load() : 0; }
    QCoro::Task<void> applyUpdate(transcription::TranscriptUpdate u) {
        return s.applyUpdate(std::move(u));
    }
    void noteTranscription(bool failing) { s.noteTranscription(failing); }
    void setNotice(const std::optional<RecordingNotice>& n) {
        s.set(RecordingSession::Field::notice, &RecordingSession::State::notice, n);
    }
    void setTranscriptLag(TranscriptLag lag) {
        s.s_.transcriptLag = lag;
        emit s.changed(RecordingSession::Field::transcriptLag);
    }
};

} // namespace kr::session
