#pragma once

#include "translation/LiveTranslationSink.h"

#include <KRPersistence/Session.h>
#include <KRSession/SessionSnapshot.h>
#include <QString>
#include <QUuid>
#include <optional>

namespace kr::ui {

class LibraryViewModel;
class LiveSessionTranslation;

// Writes the recording in progress into the library as a pending session: a
// stored session marked pending, made from the recording's first snapshot and
// rewritten with every later one, so that a recording cut short by a quit, a
// crash or a power cut is found again at the next start. It also stores the
// live briefing when it is done and the live translations as they arrive, and
// holds back what arrives before the pending session exists (briefings) or
// while the recording runs (the transcript's translation).
//
// The pending session's identifier is not kept here but on the live
// translation side, which Save and Discard clear. GUI thread only; every
// operation runs to its end without waiting: the library holds the pending
// record and hands each write to the pending session's writer, so neither a
// snapshot nor a briefing reaches the store on this thread. It is also the
// sink the live translation state hands its refined translations to.
class LiveSessionSink final : public LiveTranslationSink {
public:
    // Neither is kept alive: both outlive the sink.
    LiveSessionSink(LibraryViewModel& library, LiveSessionTranslation& translation);

    // Writes a snapshot: the first of a recording makes the pending session
    // (with the briefings held so far), later ones update its transcript,
    // paragraphs, length and spoken language. A pending session that can no
    // longer be loaded (removed meanwhile) is made anew from the snapshot, so
    // the rest of the recording is not lost. Then writes a held transcript
    // translation. Returns the pending session's identifier.
    QUuid recordingAdvanced(const session::SessionSnapshot& snapshot,
                            const std::optional<QString>& detectedType);
    // Leaves recording state and writes the final snapshot.
    QUuid recordingEnded(const session::SessionSnapshot& snapshot,
                         const std::optional<QString>& detectedType);
    // A finished briefing of a kind ("auto" for the live briefing): held
    // until the pending session exists, else stored (a changed text drops its
    // translation), with the detected type when one is given. An empty text
    // is ignored.
    void briefingCompleted(const QString& kind, const QString& text,
                           const std::optional<QString>& detectedType);
    // The final translation of the transcript: held while recording, written
    // with the live model's languages and refined flag otherwise.
    void transcriptTranslated(const QString& text) override;
    // A refined translation of the live briefing, stored under "auto".
    void briefingTranslated(const QString& text) override;
    // The pending session as stored; none without one.
    std::optional<Session> storedSession() const override;
    // A recording starts: nothing held, recording state.
    void recordingStarted();
    void beginRecording() override { recordingStarted(); }
    // Hands the held briefings over and forgets them.
    TextMap drainPendingBriefings();
    // Forgets what is held; the recording state stays.
    void reset();

    bool isRecording() const override { return isRecording_; }
    const TextMap& pendingBriefings() const { return pendingBriefings_; }
    const std::optional<QString>& heldTranscriptTranslation() const {
        return heldTranscriptTranslation_;
    }

private:
    void write(const QString& translated);
    void writeHeldTranslation();
    std::optional<QUuid> pendingID() const;

    LibraryViewModel& library_;
    LiveSessionTranslation& translation_;
    TextMap pendingBriefings_;
    bool isRecording_ = false;
    std::optional<QString> heldTranscriptTranslation_;
};

} // namespace kr::ui
