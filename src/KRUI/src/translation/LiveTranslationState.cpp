/*
 * Drives two translation models, transcript and briefing, through a recording and what follows it.
 * The transcript's final run polls until the running translation catches up, refines the text over
 * its paragraphs and stores it once accepted; the briefing's run goes straight to its refine. Each
 * kind of run has one task slot and one token, and filling or emptying a slot announces a refining
 * change. Since the object may be destroyed during any suspension, the coroutines check a weak
 * pointer after waiting before they touch members again.
 */
#include "translation/LiveTranslationState.h"

#include "KRCore/TextServices.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/RefinePass.h"
#include "translation/InterfaceTranslationTexts.h"
#include "translation/TranslationDrivers.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <coroutine>
#include <vector>

namespace kr::ui {

using translation::TranslationModel;

namespace {
// The briefing a session keeps, and translates, is the one of this kind.
const QString liveBriefingKind = QStringLiteral("auto");
} // namespace

// One pause between two polls. A plain awaiter, declared once before the poll
// loop: g++ 12 mishandles coroutine locals that live inside a suspending loop.
struct LiveTranslationState::Nap {
    // The awaiter holds its own copy of the scheduler, so a pause that has begun does not depend
    // on the state that started it, nor on a later setScheduler.
    Scheduler schedule;
    std::chrono::milliseconds length;
    bool await_ready() const noexcept { return false; }
    // The coroutine resumes inside the scheduler's callback. A replacement scheduler must
    // therefore call wake exactly once: without the call the wait stays suspended, and a second
    // call would resume a coroutine that has moved on.
    void await_suspend(std::coroutine_handle<> h) const {
        schedule(length, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

LiveTranslationState::LiveTranslationState(std::shared_ptr<translation::TranslationService> service,
                                           translation::TranslationSettings* settings,
                                           QObject* parent)
    : QObject(parent),
      transcript_(new TranslationModel(TranslationLanguage::automatic(),
                                       TranslationModel::defaultTarget(), true, this)),
      insight_(new TranslationModel(TranslationLanguage::automatic(),
                                    TranslationModel::defaultTarget(), false, this)),
      drivers_(new TranslationDrivers({transcript_, insight_}, std::move(service), settings, this)),
      scheduler_([](std::chrono::milliseconds pause, std::function<void()> wake) {
          // The application object outlives every state, so a wait always
          // resumes and notices for itself when its state is gone.
          QTimer::singleShot(pause, QCoreApplication::instance(), std::move(wake));
      }) {
    for (auto* model : {transcript_, insight_})
        connect(model, &TranslationModel::isRefiningChanged, this,
                &LiveTranslationState::refiningChanged);
}

LiveTranslationState::~LiveTranslationState() {
    // Runs hold this state weakly and end without effect once it is gone.
    finalTask_.cancel();
    briefingTask_.cancel();
}

void LiveTranslationState::setSourceWasGrouped(bool value) {
    if (sourceWasGrouped_ == value)
        return;
    sourceWasGrouped_ = value;
    emit sourceWasGroupedChanged(value);
}

// The identifiers before and after are compared, not the objects, so the signal means a visible
// change. Replacing no session with one that has no identifier yet emits nothing; the connection
// made here reports the identifier when it comes.
void LiveTranslationState::setPendingSession(session::PendingSession* pending) {
    if (pending_ == pending)
        return;
    const std::optional<QUuid> before = pendingSessionID();
    // Without this a session that has been replaced would go on announcing identifier changes
    // through this state.
    disconnect(pendingID_);
    pending_ = pending;
    if (pending)
        pendingID_ = connect(pending, &session::PendingSession::idChanged, this,
                             &LiveTranslationState::pendingSessionIDChanged);
    if (pendingSessionID() != before)
        emit pendingSessionIDChanged();
}

void LiveTranslationState::storeTranscriptTranslation() {
    if (!pending_)
        return;
    pending_->transcriptTranslated({transcript_->source().identifier(),
                                    transcript_->target().identifier(),
                                    transcript_->translatedText(), transcript_->isRefined()});
}

void LiveTranslationState::storeBriefingTranslation() {
    if (pending_)
        pending_->briefingTranslated(insight_->translatedText(), insight_->isRefined());
}

void LiveTranslationState::setDidPrimeLanguages(bool value) {
    if (didPrimeLanguages_ == value)
        return;
    didPrimeLanguages_ = value;
    emit didPrimeLanguagesChanged(value);
}

// The valid task covers the stretch in which the final run still waits for the system translation
// and the model itself is not refining yet.
bool LiveTranslationState::isRefiningTranscript() const {
    return transcript_->isRefining() || finalTask_.isValid();
}

bool LiveTranslationState::isRefiningBriefing() const {
    return insight_->isRefining() || briefingTask_.isValid();
}

void LiveTranslationState::setFinalTask(CancellableTask<void> task) {
    if (task == finalTask_)
        return;
    finalTask_ = std::move(task);
    emit refiningChanged();
}

void LiveTranslationState::setBriefingTask(CancellableTask<void> task) {
    if (task == briefingTask_)
        return;
    briefingTask_ = std::move(task);
    emit refiningChanged();
}

// Clearing the primed flag is what lets primeLanguages take effect again for the next recording.
void LiveTranslationState::startNewRecording() {
    setSourceWasGrouped(false);
    setDidPrimeLanguages(false);
    transcript_->resetForNewSource();
    insight_->resetForNewSource();
}

void LiveTranslationState::primeLanguages(const TranslationLanguage& target) {
    if (didPrimeLanguages_)
        return;
    transcript_->setTarget(target);
    // This has to follow setTarget, because the briefing model copies the languages the transcript
    // model has at this moment.
    insight_->adopt(*transcript_);
    setDidPrimeLanguages(true);
}

// Every check comes before the first change, so a refused call leaves both models as they were. A
// record without a stored target counts as having no translation.
void LiveTranslationState::adoptStoredTranslations() {
    if (transcript_->isRefining() || finalTask_.isValid() || insight_->isRefining() ||
        briefingTask_.isValid())
        return;
    if (!pending_ || pending_->isRecording())
        return;
    const std::optional<Session> stored = pending_->record();
    if (!stored || !stored->translationTarget)
        return;
    if (stored->translationSource.value_or(QString()) != transcript_->source().identifier())
        return;
    // The languages are set before the texts, so that each text is put into a model that already
    // has the stored target.
    transcript_->setTarget(TranslationLanguage(*stored->translationTarget));
    insight_->adopt(*transcript_);

    const QString transcriptText = stored->translatedTranscript.value_or(QString());
    const bool transcriptRefined = stored->translatedTranscriptRefined;
    const auto text = stored->translatedBriefings.find(liveBriefingKind);
    const QString briefingText =
        text != stored->translatedBriefings.end() ? text->second : QString();
    const auto flag = stored->translatedBriefingsRefined.find(liveBriefingKind);
    const bool briefingRefined =
        flag != stored->translatedBriefingsRefined.end() ? flag->second : false;

    // An empty stored text never replaces what a model shows, and a text that matches in both
    // wording and refined flag is not adopted again. The same wording with a different flag is
    // adopted.
    const auto take = [](TranslationModel& model, const QString& translated, bool refined) {
        if (!translated.isEmpty() &&
            (translated != model.translatedText() || refined != model.isRefined()))
            model.adoptTranslation(translated, refined, false);
    };
    take(*transcript_, transcriptText, transcriptRefined);
    take(*insight_, briefingText, briefingRefined);
}

// Each poll looks for a stop, then for completion, then for growth, and only then pauses. The
// text's length in graphemes stands for progress, so a rewrite of equal length counts as standing
// still.
QCoro::Task<bool> LiveTranslationState::completeSystemTranslation(double maxSeconds,
                                                                  std::stop_token stop) {
    // The model can be destroyed during a pause, and the weak pointer lets the loop notice it
    // without touching this state.
    QPointer<TranslationModel> model = transcript_;
    if (model->isFullyTranslated())
        co_return true;
    model->flushIncrementalTail();
    qsizetype last = text::graphemeCount(model->translatedText());
    // The limit becomes a number of polls, rounded down: 60 seconds over 0.05 gives 1200, and 0.12
    // seconds gives 2. A limit shorter than one interval gives 0, which leaves just the check
    // below.
    const double ratio = maxSeconds / (static_cast<double>(pollInterval.count()) / 1000.0);
    const long long polls =
        std::isfinite(ratio) && ratio > 0 ? static_cast<long long>(std::floor(ratio)) : 0;
    if (polls == 0)
        co_return model->isFullyTranslated();

    int idle = 0;
    const Nap nap{scheduler_, pollInterval};
    for (long long i = 0; i < polls; ++i) {
        if (stop.stop_requested() || !model)
            co_return false;
        if (model->isFullyTranslated())
            co_return true;
        const qsizetype n = text::graphemeCount(model->translatedText());
        if (n == last) {
            // A pass that is running may take long without adding text, so it restarts the count
            // instead of using it up.
            if (model->isTranslating()) {
                idle = 0;
            } else {
                // With stillPolls at 12, eleven still polls raise idle to 11 and the twelfth gives
                // up. The first poll comes before any pause, so a translation that never moves
                // ends the wait after eleven pauses, about 550 ms.
                if (idle >= stillPolls - 1)
                    co_return false;
                ++idle;
            }
        } else {
            idle = 0;
            last = n;
        }
        co_await nap;
    }
    // The last pause may have brought the end of the translation, or the end of the model, so both
    // are looked at once more.
    co_return model && model->isFullyTranslated();
}

void LiveTranslationState::startFinalTranslation(EngineCoordinator* coordinator) {
    if (finalTask_.isValid())
        finalTask_.cancel();
    // The token is raised before the new task is made. If run 1 is still winding down when run 2
    // starts, it finds 2 here instead of its own 1 and leaves the new task in its slot.
    const int token = ++finalToken_;
    QPointer<LiveTranslationState> self(this);
    QPointer<EngineCoordinator> gate(coordinator);
    // The lambda only forwards to a static coroutine that takes its arguments by value. The
    // coroutine frame thus owns the pointers and the token, and needs neither the lambda's
    // captures nor a living state.
    setFinalTask(coordinator->refineTask(
        [self, gate, token](std::stop_token stop) { return finalRun(self, gate, token, stop); }));
}

QCoro::Task<void> LiveTranslationState::finalRun(QPointer<LiveTranslationState> self,
                                                 QPointer<EngineCoordinator> coordinator, int token,
                                                 std::stop_token stop) {
    if (self) {
        auto run = self->runFinalTranslation(coordinator, stop);
        co_await std::move(run);
    }
    // Reached after acceptance, refusal and cancellation alike, so a finished run does not leave
    // the state reporting a refine.
    if (self && token == self->finalToken_ && self->finalTask_.isValid())
        self->setFinalTask({});
}

// The answer of the wait is not used: when the time runs out or growth stops, the refine still
// goes ahead with the text there is. A stop request reaches the pass through the same token.
QCoro::Task<void> LiveTranslationState::runFinalTranslation(EngineCoordinator* coordinator,
                                                            std::stop_token stop) {
    QPointer<LiveTranslationState> self(this);
    auto wait = completeSystemTranslation(60, stop);
    co_await std::move(wait);
    if (!self)
        co_return;
    // Read after the wait, so the paragraphs are cut from the source text and grouping as they
    // stand when the refine begins.
    const bool grouped = sourceWasGrouped_;
    const QStringList paragraphs =
        TranscriptParagraphs::paragraphs(transcript_->sourceText(), grouped);
    auto pass = translation::RefinePass::transcript(transcript_, paragraphs, coordinator,
                                                    interfaceTranslationTexts(), stop);
    const bool accepted = co_await std::move(pass);
    if (!self || !accepted)
        co_return;
    storeTranscriptTranslation();
}

void LiveTranslationState::startBriefingRefine(EngineCoordinator* coordinator) {
    if (briefingTask_.isValid())
        briefingTask_.cancel();
    // The briefing counts its own tokens, so restarting one kind of refine does not make the
    // other's run look outdated.
    const int token = ++briefingToken_;
    QPointer<LiveTranslationState> self(this);
    QPointer<EngineCoordinator> gate(coordinator);
    setBriefingTask(coordinator->refineTask([self, gate, token](std::stop_token stop) {
        return briefingRun(self, gate, token, stop);
    }));
}

QCoro::Task<void> LiveTranslationState::briefingRun(QPointer<LiveTranslationState> self,
                                                    QPointer<EngineCoordinator> coordinator,
                                                    int token, std::stop_token stop) {
    if (self) {
        auto pass = translation::RefinePass::briefing(self->insight_, coordinator,
                                                      interfaceTranslationTexts(), stop);
        const bool accepted = co_await std::move(pass);
        // The state may have gone while the pass ran, and a result that was not accepted leaves
        // the stored briefing untouched.
        if (self && accepted)
            self->storeBriefingTranslation();
    }
    if (self && token == self->briefingToken_ && self->briefingTask_.isValid())
        self->setBriefingTask({});
}

QCoro::Task<void> LiveTranslationState::cancelFinalTranslation() {
    QPointer<LiveTranslationState> self(this);
    // These copies keep the task handles usable while the slots are emptied or refilled during the
    // waits below, or the state is destroyed.
    std::vector<CancellableTask<void>> tasks;
    if (finalTask_.isValid())
        tasks.push_back(finalTask_);
    if (briefingTask_.isValid())
        tasks.push_back(briefingTask_);
    // Both are cancelled before either is awaited, so they wind down side by side and not one
    // after the other.
    for (const auto& task : tasks)
        task.cancel();
    for (size_t i = 0; i < tasks.size(); ++i)
        co_await tasks[i].result();
    if (!self)
        co_return;
    for (const auto& task : tasks) {
        // A slot is emptied only if it still holds the task that was cancelled. A run started
        // during the wait has put its own task there and must keep it.
        if (finalTask_ == task)
            setFinalTask({});
        if (briefingTask_ == task)
            setBriefingTask({});
    }
}

QCoro::Task<void> LiveTranslationState::cancelBriefingRefine() {
    if (!briefingTask_.isValid())
        co_return;
    QPointer<LiveTranslationState> self(this);
    // The copy is both what is awaited and what the slot is compared with afterwards, so a newer
    // briefing refine is left alone.
    const CancellableTask<void> task = briefingTask_;
    task.cancel();
    co_await task.result();
    if (self && briefingTask_ == task)
        setBriefingTask({});
}

} // namespace kr::ui
