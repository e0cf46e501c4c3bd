// The pending session, adoption of orphaned recordings, and the saves of
// briefings, recording types and translations.
#include "library/LibraryViewModel.h"

#include <QFileInfo>
#include <utility>

namespace kr::ui {

std::optional<SessionSummary> LibraryViewModel::pendingSession() const {
    const std::optional<QUuid>& id = pending_->id();
    if (!id)
        return std::nullopt;
    const SessionSummary* r = row(*id);
    return r ? std::optional(*r) : std::nullopt;
}

QUuid LibraryViewModel::add(const QString& transcript, const std::optional<QString>& audioPath,
                            Date startedAt, double duration,
                            const std::vector<double>& paragraphStarts, const TextMap& briefings,
                            const std::optional<QString>& detectedType,
                            const std::optional<QString>& spokenLanguage, bool pending) {
    const QUuid id = newUuid();
    const Session record{
        .id = id,
        .date = startedAt,
        .title = defaultTitle(startedAt),
        .transcript = transcript,
        .audioFileName = audioPath ? std::optional(QFileInfo(*audioPath).fileName()) : std::nullopt,
        .duration = duration,
        .paragraphStarts = paragraphStarts,
        .isPending = pending,
        .briefings = briefings,
        .detectedType = detectedType,
        .spokenLanguage = spokenLanguage};
    save(record);
    sessions_.insert(sessions_.begin(), record.summary());
    emit sessionsChanged();
    settleRecord(record);
    if (!pending)
        selectOnly(id);
    return id;
}

void LibraryViewModel::updateRecording(const QUuid& id, const QString& transcript,
                                       const std::vector<double>& paragraphStarts, double duration,
                                       const std::optional<QString>& spokenLanguage) {
    withSession(id, [=, this](std::optional<Session> record) {
        if (!record)
            return;
        record->transcript = transcript;
        record->paragraphStarts = paragraphStarts;
        record->duration = duration;
        if (spokenLanguage)
            record->spokenLanguage = spokenLanguage;
        write(*record);
    });
}

void LibraryViewModel::keepPending(const QUuid& id, bool select, KeepOutcome done) {
    const SessionSummary* r = row(id);
    if (!r || !r->isPending)
        return;
    withSession(id, [this, id, done](std::optional<Session> record) {
        if (!record)
            return;
        record->isPending = false;
        const bool atWriter = pending_->owns(id);
        // The store's actor tells its outcome on a later turn, as the writer
        // does.
        save(*record, [this, id, done](std::optional<StoreWriteError> outcome) {
            endKeeping(id, outcome, done);
        });
        settleRecord(*record);
        if (const auto writing = writing_.find(id); atWriter && writing != writing_.end())
            keeping_.insert_or_assign(id, Keeping{writing->second, done});
    });
    if (select)
        selectOnly(id);
}

void LibraryViewModel::finishKeeping(const session::PendingSessionWritten& event) {
    const auto keeping = keeping_.find(event.id);
    // A later write of the same session may have taken the Save's place at
    // the writer; its outcome is the Save's.
    if (keeping == keeping_.end() || event.sequence < keeping->second.sequence)
        return;
    KeepOutcome done = std::move(keeping->second.done);
    keeping_.erase(keeping);
    endKeeping(event.id, event.outcome, std::move(done));
}

void LibraryViewModel::endKeeping(const QUuid& id, std::optional<StoreWriteError> outcome,
                                  KeepOutcome done) {
    if (outcome == StoreWriteError::notWritten) {
        // The store still holds the session as pending: so does the library,
        // and the writer ends its pending life at the next Save or Discard.
        auto record = session(id);
        const qsizetype i = rowIndex(id);
        if (record && !record->isPending && !record->deletedAt && i >= 0) {
            record->isPending = true;
            if (!pending_->id())
                pending_->restore(*record);
            unsaved_.insert(id);
            held_.insert_or_assign(id, *record);
            sessions_[static_cast<size_t>(i)] = record->summary();
            if (selection_ == id)
                selectOnly(std::nullopt);
            emit sessionsChanged();
        }
    }
    if (done)
        done(outcome);
}

void LibraryViewModel::discardPending(const QUuid& id, Date now) {
    const SessionSummary* r = row(id);
    if (!r || !r->isPending)
        return;
    withSession(id, [this, now](std::optional<Session> record) {
        if (!record)
            return;
        record->isPending = false;
        record->deletedAt = now;
        write(*record);
    });
}

void LibraryViewModel::adoptRecording(const QString& fileName, Date recordedAt, double duration,
                                      Date now) {
    if (isFallback_)
        return;
    const Session record{.id = newUuid(),
                         .date = recordedAt,
                         .title = defaultTitle(recordedAt),
                         .audioFileName = fileName,
                         .duration = duration,
                         .deletedAt = now};
    save(record);
    auto at = sessions_.begin();
    while (at != sessions_.end() && !(at->date < recordedAt))
        ++at;
    sessions_.insert(at, record.summary());
    emit sessionsChanged();
}

void LibraryViewModel::saveBriefing(const QUuid& id, const QString& kind, const QString& text) {
    withSession(id, [this, kind, text](std::optional<Session> record) {
        if (!record)
            return;
        const auto existing = record->briefings.find(kind);
        // A translation of another text no longer fits.
        if (existing == record->briefings.end() || existing->second != text) {
            record->translatedBriefings.erase(kind);
            record->translatedBriefingsRefined.erase(kind);
        }
        record->briefings[kind] = text;
        write(*record);
    });
}

void LibraryViewModel::saveDetectedType(const QUuid& id, const QString& rawValue) {
    withSession(id, [this, rawValue](std::optional<Session> record) {
        if (!record)
            return;
        record->detectedType = rawValue;
        write(*record);
    });
}

void LibraryViewModel::saveTranscriptTranslation(const QUuid& id, const QString& source,
                                                 const QString& target, const QString& translated,
                                                 bool refined) {
    withSession(id, [=, this](std::optional<Session> record) {
        if (!record)
            return;
        if (record->translationSource == source && record->translationTarget == target &&
            record->translatedTranscriptRefined == refined &&
            record->translatedTranscript == translated)
            return;
        record->translationSource = source;
        record->translationTarget = target;
        record->translatedTranscript = translated;
        record->translatedTranscriptRefined = refined;
        write(*record);
    });
}

void LibraryViewModel::saveTranslatedBriefing(const QUuid& id, const QString& kind,
                                              const QString& translated, bool refined) {
    withSession(id, [=, this](std::optional<Session> record) {
        if (!record)
            return;
        const auto flag = record->translatedBriefingsRefined.find(kind);
        const auto text = record->translatedBriefings.find(kind);
        if (flag != record->translatedBriefingsRefined.end() && flag->second == refined &&
            text != record->translatedBriefings.end() && text->second == translated)
            return;
        record->translatedBriefings[kind] = translated;
        record->translatedBriefingsRefined[kind] = refined;
        write(*record);
    });
}

} // namespace kr::ui
