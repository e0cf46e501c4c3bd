#pragma once

#include "KRCore/CancellableTask.h"
#include "KRPersistence/Session.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationService.h"
#include "KRTranslation/TranslationSettings.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <memory>
#include <optional>
#include <stop_token>

namespace kr {
class EngineCoordinator;
}

namespace kr::ui {

class LibraryViewModel;
class LiveTranslationState;
class TranslationDrivers;

// The translations of the stored session the library pane shows: one model for
// its transcript and one for its briefing, loaded from the stored session when
// it is shown, translated by drivers this state owns while translation is
// active, and refined on request with the local language model. A refined
// translation is written into the library, and the live state is then told to
// take up what is stored (the session may be the live recording's pending one).
//
// Lives on the GUI thread for the life of the application. Both kinds of refine
// draw their generation from one counter; a run writes its result, or clears
// its slot, only while the session it began with is still shown and its
// generation is still in the slot.
class LibraryTranslationState : public QObject {
    Q_OBJECT

public:
    LibraryTranslationState(std::shared_ptr<translation::TranslationService> service,
                            translation::TranslationSettings* settings, QObject* parent = nullptr);
    ~LibraryTranslationState() override;

    translation::TranslationModel& transcript() const { return *transcript_; }
    translation::TranslationModel& insight() const { return *insight_; }
    TranslationDrivers& drivers() const { return *drivers_; }

    const std::optional<QUuid>& sessionID() const { return sessionID_; }
    bool sourceWasGrouped() const { return sourceWasGrouped_; }

    // Where refined translations are written, and who adopts them afterwards;
    // set by the application's wiring.
    void setLibrary(LibraryViewModel* library) { library_ = library; }
    void setLive(LiveTranslationState* live) { live_ = live; }
    LibraryViewModel* library() const { return library_; }
    LiveTranslationState* live() const { return live_; }

    bool isRefiningTranscript() const;
    bool isRefiningBriefing() const;
    bool isRefining() const { return isRefiningTranscript() || isRefiningBriefing(); }
    // A refine or a system translation pass of the shown session runs.
    bool hasPassRunning() const;

    // Loads a stored session's texts, translations and languages into the two
    // models, unless a refine of that same session runs; a refine of another
    // session is cancelled.
    void show(const Session& session, const TranslationLanguage& defaultTarget);

    void startTranscriptRefine(EngineCoordinator* coordinator);
    void startBriefingRefine(EngineCoordinator* coordinator);
    QCoro::Task<void> cancelTranscriptRefine();
    QCoro::Task<void> cancelBriefingRefine();
    QCoro::Task<void> runTranscriptRefine(EngineCoordinator* coordinator, std::stop_token stop);
    QCoro::Task<void> runBriefingRefine(EngineCoordinator* coordinator, std::stop_token stop);

    // The generation of a running refine, for tests; none when idle.
    std::optional<int> transcriptRefineGeneration() const;
    std::optional<int> briefingRefineGeneration() const;

signals:
    void sessionIDChanged();
    // isRefining, isRefiningTranscript or isRefiningBriefing may have changed.
    void refiningChanged();

private:
    struct Refine {
        CancellableTask<void> task;
        int generation = 0;
    };
    enum class Kind { transcript, briefing };

    void start(Kind kind, EngineCoordinator* coordinator);
    static QCoro::Task<void> refineRun(QPointer<LibraryTranslationState> self,
                                       QPointer<EngineCoordinator> coordinator, Kind kind,
                                       int generation, std::stop_token stop);
    QCoro::Task<void> cancel(Kind kind);
    void cancelRefines();
    std::optional<Refine>& slot(Kind kind) {
        return kind == Kind::transcript ? transcriptRefine_ : briefingRefine_;
    }
    void setSlot(Kind kind, std::optional<Refine> refine);
    void setSessionID(const QUuid& id);

    translation::TranslationModel* transcript_;
    translation::TranslationModel* insight_;
    TranslationDrivers* drivers_;
    std::optional<QUuid> sessionID_;
    bool sourceWasGrouped_ = false;
    QPointer<LibraryViewModel> library_;
    QPointer<LiveTranslationState> live_;
    std::optional<Refine> transcriptRefine_;
    std::optional<Refine> briefingRefine_;
    int refineGeneration_ = 0;
};

} // namespace kr::ui
