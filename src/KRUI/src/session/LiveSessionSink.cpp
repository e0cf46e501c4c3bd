/*
 * Turns the snapshots, briefings and translations of a recording into library calls, keyed on the
 * pending identifier read from the translation side. recordingAdvanced() creates or updates the
 * stored session, then flushes a held transcript translation; the other inputs write at once, are
 * held for a later snapshot, or are dropped. recordingStarted() has to precede the first snapshot,
 * since it empties both holders and raises the flag that makes transcriptTranslated() hold its
 * text.
 */
#include "session/LiveSessionSink.h"

#include "library/LibraryViewModel.h"
#include "session/LiveSessionTranslation.h"

#include <KRInference/TranslationLanguage.h>
#include <KRTranslation/TranslationModel.h>
#include <QStringLiteral>

namespace kr::ui {

namespace {
const QString kLiveBriefing = QStringLiteral("auto");
} // namespace

LiveSessionSink::LiveSessionSink(LibraryViewModel& library, LiveSessionTranslation& translation)
    : library_(library), translation_(translation) {}

std::optional<QUuid> LiveSessionSink::pendingID() const {
    return translation_.pendingSessionID();
}

QUuid LiveSessionSink::recordingAdvanced(const session::SessionSnapshot& snapshot,
                                         const std::optional<QString>& detectedType) {
    std::optional<QUuid> id = pendingID();
    // A pending session that vanished while the recording runs would swallow
    // every later snapshot; a new one keeps the recording findable.
    if (id && !library_.session(*id))
        id.reset();
    QUuid result;
    if (!id) {
        // Drained only on creation, so the briefings enter the library together with the new
        // session; once the identifier is set, briefingCompleted() stores directly and the map
        // stays empty.
        const TextMap briefings = drainPendingBriefings();
        result = library_.add(snapshot.transcript, snapshot.audioPath, snapshot.startedAt,
                              snapshot.duration, snapshot.paragraphStarts, briefings, detectedType,
                              snapshot.detectedLanguage, true);
        translation_.setPendingSessionID(result);
    } else {
        result = *id;
        library_.updateRecording(result, snapshot.transcript, snapshot.paragraphStarts,
                                 snapshot.duration, snapshot.detectedLanguage);
    }
    // Comes after the identifier is set, because the held text stays held without one. A
    // translation that arrives between the third and fourth snapshot is thus written by the
    // fourth, even while recording goes on.
    writeHeldTranslation();
    return result;
}

QUuid LiveSessionSink::recordingEnded(const session::SessionSnapshot& snapshot,
                                      const std::optional<QString>& detectedType) {
    isRecording_ = false;
    return recordingAdvanced(snapshot, detectedType);
}

void LiveSessionSink::briefingCompleted(const QString& kind, const QString& text,
                                        const std::optional<QString>& detectedType) {
    if (text.isEmpty())
        return;
    const auto id = pendingID();
    if (!id) {
        // A later text of the same kind replaces the earlier one. The detected type is not held:
        // the snapshot that creates the session brings its own.
        pendingBriefings_[kind] = text;
        return;
    }
    library_.saveBriefing(*id, kind, text);
    if (detectedType)
        library_.saveDetectedType(*id, *detectedType);
}

void LiveSessionSink::transcriptTranslated(const QString& text) {
    if (text.isEmpty())
        return;
    if (isRecording_)
        heldTranscriptTranslation_ = text;
    else
        write(text);
}

void LiveSessionSink::write(const QString& translated) {
    const auto id = pendingID();
    const translation::TranslationModel* model = translation_.transcriptModel();
    if (!id || !model)
        return;
    // The library writes only when languages, flag or text differ.
    library_.saveTranscriptTranslation(*id, model->source().identifier(),
                                       model->target().identifier(), translated,
                                       model->isRefined());
}

void LiveSessionSink::writeHeldTranslation() {
    if (!heldTranscriptTranslation_ || !pendingID())
        return;
    // The exchange empties the holder, so the next snapshot does not write the same text again.
    const QString text = *std::exchange(heldTranscriptTranslation_, std::nullopt);
    write(text);
}

void LiveSessionSink::briefingTranslated(const QString& text) {
    const auto id = pendingID();
    if (!id || text.isEmpty())
        return;
    const translation::TranslationModel* model = translation_.insightModel();
    // Without a model the text is still stored, marked as not refined.
    library_.saveTranslatedBriefing(*id, kLiveBriefing, text, model && model->isRefined());
}

std::optional<Session> LiveSessionSink::storedSession() const {
    const auto id = pendingID();
    if (!id)
        return std::nullopt;
    return library_.session(*id);
}

void LiveSessionSink::recordingStarted() {
    pendingBriefings_.clear();
    heldTranscriptTranslation_.reset();
    isRecording_ = true;
}

TextMap LiveSessionSink::drainPendingBriefings() {
    // The exchange leaves a definitely empty map, which a plain move would not promise.
    return std::exchange(pendingBriefings_, {});
}

void LiveSessionSink::reset() {
    pendingBriefings_.clear();
    heldTranscriptTranslation_.reset();
}

} // namespace kr::ui
