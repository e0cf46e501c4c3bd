#include "session/SessionFlowModel.h"

#include "KRUI/InsightViewModel.h"
#include "capture/CaptureViewModel.h"
#include "library/LibraryError.h"
#include "library/LibraryViewModel.h"
#include "translation/LiveTranslationState.h"

#include <KRAudioCapture/WAVFile.h>
#include <KRInference/RecordingType.h>
#include <KRInference/TranslationLanguage.h>
#include <KRTranslation/TranslationModel.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kr::ui {

namespace {

const QString kSessionBriefing = QStringLiteral("auto");

QString textOrEmpty(const TextMap& map, const QString& key) {
    const auto it = map.find(key);
    return it == map.end() ? QString() : it->second;
}

// What a recording file that no session names holds.
enum class Contents { audio, empty, unreadable };

struct Inspection {
    Contents contents = Contents::unreadable;
    double seconds = 0;
};

Inspection inspect(const QString& path) {
    if (QFileInfo(path).size() == 0)
        return {Contents::empty, 0};
    try {
        const WAVFileInfo::Contents c = WAVFileInfo::read(path);
        if (c.sampleRate == 0)
            return {Contents::unreadable, 0};
        if (c.frames == 0)
            return {Contents::empty, 0};
        return {Contents::audio, double(c.frames) / double(c.sampleRate)};
    } catch (const AudioFileError&) {
        return {Contents::unreadable, 0};
    }
}

} // namespace

SessionFlowModel::SessionFlowModel(LibraryViewModel& library, CaptureViewModel& capture,
                                   LiveTranslationState& translation, InsightViewModel& insight)
    : library_(library), capture_(capture), translation_(translation), insight_(insight) {}

std::optional<SessionSummary> SessionFlowModel::pendingSession() const {
    return library_.pendingSession();
}

bool SessionFlowModel::canSave() const {
    return hasPendingSession() && !insight_.isGenerating();
}

void SessionFlowModel::save() {
    const auto pending = pendingSession();
    if (!pending || insight_.isGenerating())
        return;
    // The outcome comes on a later turn; the four models outlive the library's
    // callbacks, this model (made afresh for each use) may not.
    LibraryViewModel& library = library_;
    CaptureViewModel& capture = capture_;
    LiveTranslationState& translation = translation_;
    InsightViewModel& insight = insight_;
    library_.keepPending(
        pending->id, !(libraryBusy_ && libraryBusy_()),
        [&library, &capture, &translation, &insight](std::optional<StoreWriteError> outcome) {
            SessionFlowModel(library, capture, translation, insight).noteSaveOutcome(outcome);
        });
    clearLivePane();
}

void SessionFlowModel::noteSaveOutcome(std::optional<StoreWriteError> outcome) {
    if (!outcome)
        return;
    // Kept, but not in the library: said where Save was pressed, too.
    if (*outcome == StoreWriteError::keptAsFile) {
        capture_.showNotice(libraryErrorMessage(LibraryError::writeKeptAsFile));
        return;
    }
    // Not written: the library has it as the pending session again. Back on
    // the Live page, with the reason, it waits for another Save (or Discard).
    if (restorePendingSession())
        capture_.noteSaveFailed();
}

void SessionFlowModel::discard(Date now) {
    const auto pending = pendingSession();
    if (!pending)
        return;
    library_.discardPending(pending->id, now);
    clearLivePane();
}

void SessionFlowModel::clearLivePane() {
    // Nothing the ended session held back goes into the next one.
    library_.pending().recordingStarted();
    translation_.startNewRecording();
    insight_.reset();
    capture_.clearFinishedSession();
}

bool SessionFlowModel::restorePendingSession() {
    // The recording session puts it on view, and does its file work (the
    // header, the length, the rest a quit left) off this thread.
    const std::optional<Session> session =
        capture_.session().restorePendingSession(library_.pending());
    if (!session)
        return false;
    translation_.setSourceWasGrouped(!session->paragraphStarts.empty());

    const QString briefing = textOrEmpty(session->briefings, kSessionBriefing);
    if (!briefing.isEmpty()) {
        const auto type = session->detectedType
                              ? RecordingType::fromRawValue(*session->detectedType)
                              : std::nullopt;
        insight_.show(briefing, type);
    }

    if (session->translationTarget) {
        const TranslationLanguage source =
            TranslationLanguage::matching(session->translationSource);
        const TranslationLanguage target(*session->translationTarget);
        translation_.transcript().prime(source, target, session->transcript,
                                        session->translatedTranscript.value_or(QString()),
                                        session->translatedTranscriptRefined);
        const auto refined = session->translatedBriefingsRefined.find(kSessionBriefing);
        translation_.insight().prime(
            source, target, briefing, textOrEmpty(session->translatedBriefings, kSessionBriefing),
            refined != session->translatedBriefingsRefined.end() && refined->second);
        translation_.setDidPrimeLanguages(true);
    }
    return true;
}

SessionFlowModel::Adoption SessionFlowModel::adoptOrphanedRecordings(Date now) {
    Adoption result;
    // On the stand-in store no session names any recording: adopting would
    // schedule every recording on disk for deletion.
    if (library_.isOnFallbackStore()) {
        result.skipped = true;
        return result;
    }
    const QDir folder(capture_.recordingsDirectoryPath());
    if (!folder.exists())
        return result;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);

    QSet<QString> named;
    for (const SessionSummary& row : library_.sessions()) {
        if (row.audioFileName)
            named.insert(*row.audioFileName);
    }

    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0)
            continue;
        if (named.contains(entry.fileName()))
            continue;
        const QString path = entry.absoluteFilePath();
        try {
            WAVHeaderRepair::repair(path);
        } catch (const AudioFileError&) {
            // Judged as found.
        }
        const Inspection seen = inspect(path);
        switch (seen.contents) {
        case Contents::audio: {
            const QDateTime born = entry.birthTime();
            const Date recordedAt = born.isValid() ? Date::fromQDateTime(born) : now;
            library_.adoptRecording(entry.fileName(), recordedAt, seen.seconds, now);
            ++result.adopted;
            break;
        }
        case Contents::empty:
            QFile::remove(path);
            result.deleted.append(entry.fileName());
            break;
        case Contents::unreadable:
            result.unreadable.append(entry.fileName());
            break;
        }
    }
    return result;
}

} // namespace kr::ui
