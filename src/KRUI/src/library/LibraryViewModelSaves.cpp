// The pending session's Save, adoption of orphaned recordings, and the saves
// of briefings, recording types and translations: each a change the session
// library makes to its record.
#include "library/LibraryViewModel.h"

#include <QPointer>
#include <utility>

namespace kr::ui {

void LibraryViewModel::keepPending(const QUuid& id, bool select, KeepOutcome done) {
    const SessionSummary* r = row(id);
    if (!r || !r->isPending)
        return;
    library_->keepPending(id, std::move(done));
    if (select)
        selectOnly(id);
}

void LibraryViewModel::adoptRecording(const QString& fileName, Date recordedAt, double duration,
                                      Date now) {
    library_->adopt(Session{.id = newUuid(),
                            .date = recordedAt,
                            .title = defaultTitle(recordedAt),
                            .audioFileName = fileName,
                            .duration = duration,
                            .deletedAt = now});
}

void LibraryViewModel::saveBriefing(const QUuid& id, const QString& kind, const QString& text) {
    library_->change(id, [kind, text](Session& record) {
        const auto existing = record.briefings.find(kind);
        // A translation of another text no longer fits.
        if (existing == record.briefings.end() || existing->second != text) {
            record.translatedBriefings.erase(kind);
            record.translatedBriefingsRefined.erase(kind);
        }
        record.briefings[kind] = text;
        return true;
    });
}

void LibraryViewModel::saveDetectedType(const QUuid& id, const QString& rawValue) {
    library_->change(id, [rawValue](Session& record) {
        record.detectedType = rawValue;
        return true;
    });
}

void LibraryViewModel::saveTranscriptTranslation(const QUuid& id, const QString& source,
                                                 const QString& target, const QString& translated,
                                                 bool refined) {
    library_->change(id, [=](Session& record) {
        if (record.translationSource == source && record.translationTarget == target &&
            record.translatedTranscriptRefined == refined &&
            record.translatedTranscript == translated)
            return false;
        record.translationSource = source;
        record.translationTarget = target;
        record.translatedTranscript = translated;
        record.translatedTranscriptRefined = refined;
        return true;
    });
}

void LibraryViewModel::saveTranslatedBriefing(const QUuid& id, const QString& kind,
                                              const QString& translated, bool refined) {
    library_->change(id, [=](Session& record) {
        const auto flag = record.translatedBriefingsRefined.find(kind);
        const auto text = record.translatedBriefings.find(kind);
        if (flag != record.translatedBriefingsRefined.end() && flag->second == refined &&
            text != record.translatedBriefings.end() && text->second == translated)
            return false;
        record.translatedBriefings[kind] = translated;
        record.translatedBriefingsRefined[kind] = refined;
        return true;
    });
}

} // namespace kr::ui
