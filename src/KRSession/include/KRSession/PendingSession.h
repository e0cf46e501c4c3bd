#pragma once

#include <KRCore/Identifiers.h>
#include <KRPersistence/Session.h>
#include <KRPersistence/SharedSessionStore.h>
#include <KRSession/PendingSessionWriter.h>
#include <KRSession/SessionSnapshot.h>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kr::session {

// The pending session: the recording on show, kept in the store as a session
// marked pending from its first snapshot until the user saves or discards it,
// so a recording cut short by a quit, a crash or a power cut is found again at
// the next start. It is the one place that knows which session that is.
//
// It takes the recording session's snapshots directly (the first makes the
// record with the default title of its date, later ones update transcript,
// paragraphs, length and the spoken language), stores the live briefing and
// the live translations as they arrive, and holds back what arrives before
// the record exists (briefings) or while the recording runs (the transcript's
// translation). Every write of the record, its owner's own changes to it
// included, goes through its PendingSessionWriter, off the owner's thread.
// Observers follow `recordChanged` (a record it made or changed itself, just
// handed to the writer) and `written` (what became of each write).
//
// Lives on its owner's thread (the GUI thread in the application), which must
// run an event loop for the events; nothing here waits on the store.
class PendingSession : public QObject {
    Q_OBJECT

public:
    // The title a new record gets, from the recording's start.
    using DefaultTitle = std::function<QString(Date)>;

    // A translation of the transcript, with the languages and whether the
    // local model refined it.
    struct TranscriptTranslation {
        QString source;
        QString target;
        QString text;
        bool refined = false;
        friend bool operator==(const TranscriptTranslation&,
                               const TranscriptTranslation&) = default;
    };

    // The kind under which the live briefing is stored.
    static const QString liveBriefingKind;

    PendingSession(std::shared_ptr<SharedSessionStore> store, DefaultTitle defaultTitle,
                   QObject* parent = nullptr);
    ~PendingSession() override;

    // --- the record and its identifier ---
    // The pending session's identifier: set by the first pending record
    // written, cleared by the record that ends its pending life.
    const std::optional<QUuid>& id() const { return writer_.id(); }
    bool owns(const QUuid& id) const { return writer_.owns(id); }
    // An unsaved session waits: a new recording would take its place.
    bool waits() const { return id().has_value(); }
    // The record as last handed to the writer; none without a pending session.
    const std::optional<Session>& record() const { return record_; }
    // Takes a pending record an earlier run left in the store (or one whose
    // Save did not go through) as the pending session; none forgets it.
    void restore(std::optional<Session> record);
    // Whether the record is the one on show: made by the running recording,
    // or put back on show after a restore (show()). False for a record only
    // restored from the store, and once its pending life ended.
    bool isShown() const { return isShown_ && waits(); }
    void show() { isShown_ = true; }
    // The restored record's recording holds `seconds` of audio: its length.
    void restoredLength(double seconds);

    // Hands a record of the pending session (or the one that ends its pending
    // life, saved or discarded) to the writer; returns the write's sequence
    // number, which its `written` event carries.
    std::uint64_t write(const Session& record);
    // Done when every record handed over so far is written (or failed).
    QFuture<void> flush() { return writer_.flush(); }
    // The same, with whether the store now holds the session's last record.
    QFuture<bool> flushStored(const QUuid& id) { return writer_.flushStored(id); }
    // Reports (`written`) what became of the writes that are done, at once:
    // for an owner that learned by other means that the writes are done and
    // must know their outcomes before it goes on. What is reported here is
    // not reported again on the later turn.
    void takeWritten();

    // --- the recording ---
    // A recording starts: nothing held, no pending session, recording state.
    void recordingStarted();
    // A snapshot of the running recording: the first makes the pending
    // session (with the briefings held so far, and `detectedType`), later ones
    // update its transcript, paragraphs, length and spoken language (only when
    // the snapshot has one). Then writes a held transcript translation.
    // Returns the pending session's identifier.
    QUuid recordingAdvanced(const SessionSnapshot& snapshot,
                            const std::optional<QString>& detectedType);
    // With the recording type last noted (setDetectedType).
    QUuid recordingAdvanced(const SessionSnapshot& snapshot) {
        return recordingAdvanced(snapshot, detectedType_);
    }
    // Leaves recording state and takes the final snapshot.
    QUuid recordingEnded(const SessionSnapshot& snapshot,
                         const std::optional<QString>& detectedType);
    QUuid recordingEnded(const SessionSnapshot& snapshot) {
        return recordingEnded(snapshot, detectedType_);
    }
    // The type the live briefing found for the recording (its raw value),
    // what a new record is made with.
    void setDetectedType(std::optional<QString> type) { detectedType_ = std::move(type); }
    const std::optional<QString>& detectedType() const { return detectedType_; }
    bool isRecording() const { return isRecording_; }
    // A finished briefing of a kind: held until the pending session exists,
    // else stored (a changed text drops its translation), with the detected
    // type when one is given. An empty text is ignored.
    void briefingCompleted(const QString& kind, const QString& text,
                           const std::optional<QString>& detectedType);
    // The final translation of the transcript: while recording it is held
    // and written after the next snapshot, otherwise written at once; only
    // when languages, flag or text differ.
    void transcriptTranslated(const TranscriptTranslation& translation);
    // A refined translation of the live briefing, stored under "auto".
    void briefingTranslated(const QString& text, bool refined);
    // Hands the held briefings over and forgets them.
    TextMap drainHeldBriefings();
    // Forgets what is held; the recording state stays.
    void reset();

    const TextMap& heldBriefings() const { return heldBriefings_; }
    const std::optional<TranscriptTranslation>& heldTranscriptTranslation() const {
        return heldTranscriptTranslation_;
    }

signals:
    // A record this made or changed itself went to the writer.
    void recordChanged(const kr::Session& record, std::uint64_t sequence);
    // What became of one write, on a later turn of the event loop.
    void written(const kr::session::PendingSessionWritten& event);
    // The pending session's identifier changed.
    void idChanged();

private:
    // Writes a record this changed itself and tells the observers.
    void change(const Session& record);
    void writeTranslation(const TranscriptTranslation& translation);

    PendingSessionWriter writer_;
    DefaultTitle defaultTitle_;
    std::optional<Session> record_;
    bool isShown_ = false;
    bool isRecording_ = false;
    std::optional<QString> detectedType_;
    TextMap heldBriefings_;
    std::optional<TranscriptTranslation> heldTranscriptTranslation_;
};

} // namespace kr::session
