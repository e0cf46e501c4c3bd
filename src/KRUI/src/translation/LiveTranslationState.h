#pragma once

#include "KRCore/CancellableTask.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationService.h"
#include "KRTranslation/TranslationSettings.h"

#include <KRSession/PendingSession.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kr {
class EngineCoordinator;
}

namespace kr::ui {

class TranslationDrivers;

// The translations of the recording in progress, or of the pending session it
// left behind: one model for the live transcript (fed as it grows) and one for
// the live briefing, the pending session they belong to, and the two runs that
// improve a translation after the fact with the local language model (the
// final translation of the transcript and the briefing refine), whose results
// go to the pending session for storing. Which session that is, the pending
// session says.
//
// The models are translated by drivers this state owns, while translation is
// active, whichever view is on screen: a recording stopped while the library
// is shown still gets its transcript translated to the end.
//
// Lives on the GUI thread for the life of the application. Runs started here
// hold the state weakly; each start takes a new token, and a run that ends
// clears its slot only while its token is still the current one.
class LiveTranslationState : public QObject {
    Q_OBJECT

public:
    // Schedules wake() once after a pause; the end-of-recording wait polls
    // through it, and tests replace it to run the polls without waiting.
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()> wake)>;

    // Without a service nothing translates the models; without settings (or
    // with translation switched off) the drivers stay idle.
    LiveTranslationState(std::shared_ptr<translation::TranslationService> service,
                         translation::TranslationSettings* settings, QObject* parent = nullptr);
    ~LiveTranslationState() override;

    translation::TranslationModel& transcript() const { return *transcript_; }
    translation::TranslationModel& insight() const { return *insight_; }
    TranslationDrivers& drivers() const { return *drivers_; }

    bool sourceWasGrouped() const { return sourceWasGrouped_; }
    void setSourceWasGrouped(bool value);
    // The pending session's identifier, as the pending session has it.
    std::optional<QUuid> pendingSessionID() const {
        return pending_ ? pending_->id() : std::nullopt;
    }
    bool didPrimeLanguages() const { return didPrimeLanguages_; }
    void setDidPrimeLanguages(bool value);

    // Where the translations are stored; not kept alive.
    session::PendingSession* pendingSession() const { return pending_; }
    void setPendingSession(session::PendingSession* pending);
    // Hands the transcript's translation (with its languages and refined
    // flag), or the briefing's, to the pending session.
    void storeTranscriptTranslation();
    void storeBriefingTranslation();

    bool isRefiningTranscript() const;
    bool isRefiningBriefing() const;
    bool isRefining() const { return isRefiningTranscript() || isRefiningBriefing(); }

    // Forgets the previous recording: both flags cleared and both models
    // emptied (the pending session learns of a new recording from the
    // recording session itself). Running refines are
    // left alone (what follows a recording's start has cancelled them).
    void startNewRecording();
    // Unless the languages were already given for this recording: the
    // transcript model translates into target and the briefing model takes the
    // transcript model's languages.
    void primeLanguages(const TranslationLanguage& target);
    // Puts the pending session's stored translation back into the two models,
    // unless something is being refined, the recording still runs, or the
    // stored translation is of another source language.
    void adoptStoredTranslations();
    // Waits until the live transcript is translated to its end, for at most
    // about maxSeconds (polls every 50 ms; a negative or non-finite limit makes
    // no poll). True when it is. Ends early with false when stopped, or when
    // the translation has not grown for 12 polls while no pass ran.
    QCoro::Task<bool> completeSystemTranslation(double maxSeconds, std::stop_token stop = {});

    // The final translation: wait for the system translation, refine it with
    // the local model and hand it to the pending session. Replaces (and cancels) one that
    // runs. It is a refine task of the coordinator, counted as in flight.
    void startFinalTranslation(EngineCoordinator* coordinator);
    // Cancels the final translation and the briefing refine, and returns when
    // both have ended.
    QCoro::Task<void> cancelFinalTranslation();
    void startBriefingRefine(EngineCoordinator* coordinator);
    QCoro::Task<void> cancelBriefingRefine();
    // The body of the final translation.
    QCoro::Task<void> runFinalTranslation(EngineCoordinator* coordinator, std::stop_token stop);

    // Tests run the end-of-recording polls through their own scheduler.
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    // Whether a run is set, for tests.
    bool hasFinalTranslationTask() const { return finalTask_.isValid(); }
    bool hasBriefingRefineTask() const { return briefingTask_.isValid(); }

    static constexpr std::chrono::milliseconds pollInterval{50};
    // Consecutive polls without growth (and no pass running) that end the wait.
    static constexpr int stillPolls = 12;

signals:
    void sourceWasGroupedChanged(bool value);
    void pendingSessionIDChanged();
    void didPrimeLanguagesChanged(bool value);
    // isRefining, isRefiningTranscript or isRefiningBriefing may have changed.
    void refiningChanged();

private:
    struct Nap;
    static QCoro::Task<void> finalRun(QPointer<LiveTranslationState> self,
                                      QPointer<EngineCoordinator> coordinator, int token,
                                      std::stop_token stop);
    static QCoro::Task<void> briefingRun(QPointer<LiveTranslationState> self,
                                         QPointer<EngineCoordinator> coordinator, int token,
                                         std::stop_token stop);
    void setFinalTask(CancellableTask<void> task);
    void setBriefingTask(CancellableTask<void> task);

    translation::TranslationModel* transcript_;
    translation::TranslationModel* insight_;
    TranslationDrivers* drivers_;
    bool sourceWasGrouped_ = false;
    QPointer<session::PendingSession> pending_;
    QMetaObject::Connection pendingID_;
    bool didPrimeLanguages_ = false;
    CancellableTask<void> finalTask_;
    int finalToken_ = 0;
    int briefingToken_ = 0;
    CancellableTask<void> briefingTask_;
    Scheduler scheduler_;
};

} // namespace kr::ui
