/*
 * Keeps the record of the one unsaved session and hands each new version to the writer, which
 * stores it on an executor. Recording, briefing and translation results are put into a copy of the
 * record, which goes through change() to be written and announced. Briefings that come before
 * there is a record, and transcript translations that come during a recording, are held until
 * recordingAdvanced() can store them. The writer's id and record_ must move together, and
 * idChanged tells when the session changes.
 */
#include "KRSession/PendingSession.h"

#include <KRCore/Identifiers.h>
#include <QFileInfo>
#include <QMetaObject>
#include <utility>

namespace kr::session {

const QString PendingSession::liveBriefingKind = QStringLiteral("auto");

PendingSession::PendingSession(std::shared_ptr<SharedSessionStore> store, DefaultTitle defaultTitle,
                               QObject* parent)
    : QObject(parent), writer_(std::move(store)), defaultTitle_(std::move(defaultTitle)) {}

// The writer still writes what it was handed; the outcomes are no one's
// concern now.
PendingSession::~PendingSession() = default;

// Takes up a record that is already stored, so nothing is written. One that is not pending counts
// as none and clears the current session.
void PendingSession::restore(std::optional<Session> record) {
    const std::optional<QUuid> before = id();
    if (record && !record->isPending)
        record.reset();
    // Must come before the move below, which leaves the contents of record unspecified.
    writer_.setID(record ? std::optional(record->id) : std::nullopt);
    record_ = std::move(record);
    isShown_ = false;
    if (id() != before)
        emit idChanged();
}

// Corrects the length of a restored record; an equal length causes neither a write nor a signal.
void PendingSession::restoredLength(double seconds) {
    if (!record_ || record_->duration == seconds)
        return;
    Session record = *record_;
    record.duration = seconds;
    change(record);
}

// The writer may change its id here: a pending record claims it when it is free, and a record no
// longer pending gives it up. record_ follows: it is replaced while the session is owned, cleared
// when its own session was just finished, and left alone when the record belongs to another
// session.
std::uint64_t PendingSession::write(const Session& record) {
    const std::optional<QUuid> before = id();
    const std::uint64_t sequence = writer_.write(record);
    if (owns(record.id))
        record_ = record;
    else if (record_ && record_->id == record.id)
        record_.reset();
    // The events are taken on a later turn of the event loop, after this
    // write is settled, and not at all once this is gone: no coroutine waits
    // for them. A flush already done when the continuation is attached runs
    // it at once, inside this call, hence the second hop.
    writer_.flush().then(this, [this] {
        QMetaObject::invokeMethod(this, &PendingSession::takeWritten, Qt::QueuedConnection);
    });
    if (id() != before) {
        if (!id())
            isShown_ = false;
        emit idChanged();
    }
    return sequence;
}

void PendingSession::takeWritten() {
    // Several writes may have ended before this turn, so the queue is emptied; a later queued call
    // may then find nothing and emit nothing.
    while (std::optional<PendingSessionWritten> event = writer_.events().tryNext())
        emit written(*event);
}

// The signal follows the write because it carries the sequence number, by which a listener can
// match the record to its later written() event.
void PendingSession::change(const Session& record) {
    const std::uint64_t sequence = write(record);
    emit recordChanged(record, sequence);
}

void PendingSession::recordingStarted() {
    // What an earlier session left held must not end up in the new recording's record.
    heldBriefings_.clear();
    heldTranscriptTranslation_.reset();
    isRecording_ = true;
    detectedType_.reset();
    if (!id())
        return;
    // Only a session saved or discarded lets a recording start; what is left
    // of one is no longer the recording's.
    writer_.setID(std::nullopt);
    record_.reset();
    isShown_ = false;
    emit idChanged();
}

// The first snapshot creates the record under a new id; later ones update only transcript,
// paragraph starts, length and language, so title, date and briefings survive.
QUuid PendingSession::recordingAdvanced(const SessionSnapshot& snapshot,
                                        const std::optional<QString>& detectedType) {
    QUuid result;
    if (!record_) {
        result = newUuid();
        // Only the file's name is kept, not its folder: a path ending in "/rooms/a.wav" is stored
        // as "a.wav".
        const Session record{.id = result,
                             .date = snapshot.startedAt,
                             .title = defaultTitle_ ? defaultTitle_(snapshot.startedAt) : QString(),
                             .transcript = snapshot.transcript,
                             .audioFileName =
                                 snapshot.audioPath
                                     ? std::optional(QFileInfo(*snapshot.audioPath).fileName())
                                     : std::nullopt,
                             .duration = snapshot.duration,
                             .paragraphStarts = snapshot.paragraphStarts,
                             .isPending = true,
                             .briefings = drainHeldBriefings(),
                             .detectedType = detectedType,
                             .spokenLanguage = snapshot.detectedLanguage};
        // Set before change(), whose signals may lead listeners to ask for it at once.
        isShown_ = true;
        change(record);
    } else {
        Session record = *record_;
        result = record.id;
        record.transcript = snapshot.transcript;
        record.paragraphStarts = snapshot.paragraphStarts;
        record.duration = snapshot.duration;
        // A snapshot without a language does not erase one already known.
        if (snapshot.detectedLanguage)
            record.spokenLanguage = snapshot.detectedLanguage;
        change(record);
    }
    // Written after the snapshot's transcript, as a version of its own. The exchange empties the
    // slot first, so the translation is stored once.
    if (heldTranscriptTranslation_)
        writeTranslation(*std::exchange(heldTranscriptTranslation_, std::nullopt));
    return result;
}

QUuid PendingSession::recordingEnded(const SessionSnapshot& snapshot,
                                     const std::optional<QString>& detectedType) {
    // Cleared first, so a translation arriving from now on, even in answer to the signals below,
    // is written directly and not held.
    isRecording_ = false;
    return recordingAdvanced(snapshot, detectedType);
}

void PendingSession::briefingCompleted(const QString& kind, const QString& text,
                                       const std::optional<QString>& detectedType) {
    if (text.isEmpty())
        return;
    // Held by kind, so a newer text replaces the older one of the same kind.
    if (!record_) {
        heldBriefings_[kind] = text;
        return;
    }
    Session record = *record_;
    const auto existing = record.briefings.find(kind);
    // A translation of another text no longer fits.
    if (existing == record.briefings.end() || existing->second != text) {
        record.translatedBriefings.erase(kind);
        record.translatedBriefingsRefined.erase(kind);
    }
    record.briefings[kind] = text;
    if (detectedType)
        record.detectedType = detectedType;
    change(record);
}

// During a recording only the latest translation is held; afterwards it goes straight to the
// record.
void PendingSession::transcriptTranslated(const TranscriptTranslation& translation) {
    if (translation.text.isEmpty())
        return;
    if (isRecording_)
        heldTranscriptTranslation_ = translation;
    else
        writeTranslation(translation);
}

void PendingSession::writeTranslation(const TranscriptTranslation& translation) {
    if (!record_)
        return;
    const Session& stored = *record_;
    // Only a match in languages, refinement and text together counts as no change, so a refined
    // version with the same text is still written.
    if (stored.translationSource == translation.source &&
        stored.translationTarget == translation.target &&
        stored.translatedTranscriptRefined == translation.refined &&
        stored.translatedTranscript == translation.text)
        return;
    Session record = stored;
    record.translationSource = translation.source;
    record.translationTarget = translation.target;
    record.translatedTranscript = translation.text;
    record.translatedTranscriptRefined = translation.refined;
    change(record);
}

// Stores the translation under liveBriefingKind alone. Without a record it is dropped, not held.
void PendingSession::briefingTranslated(const QString& text, bool refined) {
    if (!record_ || text.isEmpty())
        return;
    const Session& stored = *record_;
    const auto flag = stored.translatedBriefingsRefined.find(liveBriefingKind);
    const auto known = stored.translatedBriefings.find(liveBriefingKind);
    // An entry missing from either map counts as a change, so text and flag are always set
    // together here.
    if (flag != stored.translatedBriefingsRefined.end() && flag->second == refined &&
        known != stored.translatedBriefings.end() && known->second == text)
        return;
    Session record = stored;
    record.translatedBriefings[liveBriefingKind] = text;
    record.translatedBriefingsRefined[liveBriefingKind] = refined;
    change(record);
}

// Leaves the map empty, so held briefings enter one record only.
TextMap PendingSession::drainHeldBriefings() {
    return std::exchange(heldBriefings_, {});
}

// Drops only what is held; the record and its id stay.
void PendingSession::reset() {
    heldBriefings_.clear();
    heldTranscriptTranslation_.reset();
}

} // namespace kr::session
