/*
 * Loads a stored session into a transcript model and a briefing model, and runs refines over them
 * with one slot for each kind. Starting a refine cancels the one in its slot, takes the next
 * generation and stores a task; its coroutine awaits the pass, saves an accepted result and
 * empties the slot. While a coroutine waits, the session may change, a newer run may take the
 * slot, or this object may be destroyed. Code that goes on to use members after a wait therefore
 * checks a QPointer first, and then the session or the generation.
 */
#include "translation/LibraryTranslationState.h"

#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/RefinePass.h"
#include "library/LibraryViewModel.h"
#include "translation/InterfaceTranslationTexts.h"
#include "translation/LiveTranslationState.h"
#include "translation/TranslationDrivers.h"

namespace kr::ui {

using translation::TranslationModel;

namespace {

// The one key used both to read the session's briefing maps in show and to save in
// runBriefingRefine; the two must agree, or a saved translation wouldn't be found again.
const QString briefingKind = QStringLiteral("auto");

// A session without this briefing gives an empty text, and the overload below gives false for its
// flag.
QString entry(const TextMap& map) {
    const auto it = map.find(briefingKind);
    return it != map.end() ? it->second : QString();
}

bool entry(const FlagMap& map) {
    const auto it = map.find(briefingKind);
    return it != map.end() && it->second;
}

// A stored identifier as one of the list; automatic when it names none. Stored
// values are never handed on unchecked.
TranslationLanguage stored(const std::optional<QString>& identifier) {
    if (!identifier || identifier->isEmpty())
        return TranslationLanguage::automatic();
    return TranslationLanguage::matching(*identifier);
}

} // namespace

// Members are initialised in the order the class declares them, so both models must stay declared
// before drivers_, which receives their pointers.
LibraryTranslationState::LibraryTranslationState(
    std::shared_ptr<translation::TranslationService> service,
    translation::TranslationSettings* settings, QObject* parent)
    : QObject(parent),
      transcript_(new TranslationModel(TranslationLanguage::automatic(),
                                       TranslationModel::defaultTarget(), false, this)),
      insight_(new TranslationModel(TranslationLanguage::automatic(),
                                    TranslationModel::defaultTarget(), false, this)),
      drivers_(
          new TranslationDrivers({transcript_, insight_}, std::move(service), settings, this)) {
    // The refining state combines the models' own flags with the slots, so a change in either
    // model has to be passed on as well.
    for (auto* model : {transcript_, insight_})
        connect(model, &TranslationModel::isRefiningChanged, this,
                &LibraryTranslationState::refiningChanged);
}

LibraryTranslationState::~LibraryTranslationState() {
    cancelRefines();
}

// Either sign is enough: the slot is filled while a started task is held, and the model's flag
// also covers a pass run through the public runTranscriptRefine, which fills no slot.
bool LibraryTranslationState::isRefiningTranscript() const {
    return transcript_->isRefining() || transcriptRefine_.has_value();
}

bool LibraryTranslationState::isRefiningBriefing() const {
    return insight_->isRefining() || briefingRefine_.has_value();
}

bool LibraryTranslationState::hasPassRunning() const {
    return isRefining() || transcript_->isTranslating() || insight_->isTranslating();
}

std::optional<int> LibraryTranslationState::transcriptRefineGeneration() const {
    return transcriptRefine_ ? std::optional<int>(transcriptRefine_->generation) : std::nullopt;
}

std::optional<int> LibraryTranslationState::briefingRefineGeneration() const {
    return briefingRefine_ ? std::optional<int>(briefingRefine_->generation) : std::nullopt;
}

void LibraryTranslationState::setSessionID(const QUuid& id) {
    if (sessionID_ == id)
        return;
    sessionID_ = id;
    emit sessionIDChanged();
}

// Signals when a slot is filled, emptied or given a different task. Replacing one running refine
// with another therefore signals too, although the slot is occupied before and after.
void LibraryTranslationState::setSlot(Kind kind, std::optional<Refine> refine) {
    auto& current = slot(kind);
    const bool changed = current.has_value() != refine.has_value() ||
                         (current && refine && !(current->task == refine->task));
    // Stored before the signal, so that listeners asking isRefining get the new state.
    current = std::move(refine);
    if (changed)
        emit refiningChanged();
}

void LibraryTranslationState::show(const Session& session,
                                   const TranslationLanguage& defaultTarget) {
    // Loading the session again would overwrite the models while the refine is working on them.
    if (sessionID_ == session.id && isRefining())
        return;
    // Whatever still runs here belongs to another session, so it is cancelled before the models
    // are loaded with new texts.
    if (isRefining())
        cancelRefines();
    setSessionID(session.id);
    // Kept for runTranscriptRefine, which needs it to split the transcript into paragraphs later,
    // when the session itself is no longer at hand.
    sourceWasGrouped_ = !session.paragraphStarts.empty();

    // The source is the stored one, or else the session's spoken language; if that isn't in the
    // list either, it stays automatic.
    TranslationLanguage source = stored(session.translationSource);
    if (source.isAuto())
        source = TranslationLanguage::matching(session.spokenLanguage);
    // An empty or unknown stored target is no target: the translation would
    // have nowhere to go.
    TranslationLanguage target = stored(session.translationTarget);
    if (target.isAuto())
        target = defaultTarget;

    transcript_->prime(source, target, session.transcript,
                       session.translatedTranscript.value_or(QString()),
                       session.translatedTranscriptRefined);
    // Takes the languages back from the transcript model, so that model must be primed first; both
    // then work on the same pair.
    insight_->prime(transcript_->source(), transcript_->target(), entry(session.briefings),
                    entry(session.translatedBriefings), entry(session.translatedBriefingsRefined));
}

void LibraryTranslationState::startTranscriptRefine(EngineCoordinator* coordinator) {
    start(Kind::transcript, coordinator);
}

void LibraryTranslationState::startBriefingRefine(EngineCoordinator* coordinator) {
    start(Kind::briefing, coordinator);
}

void LibraryTranslationState::start(Kind kind, EngineCoordinator* coordinator) {
    // Only asks the earlier run to stop and doesn't wait for it, so old and new may overlap for a
    // while. The generation tells them apart.
    if (auto& running = slot(kind))
        running->task.cancel();
    // If a transcript refine has generation 5 and is restarted as 6, the end of run 5 finds 6 in
    // the slot and leaves it alone.
    const int generation = ++refineGeneration_;
    QPointer<LibraryTranslationState> self(this);
    QPointer<EngineCoordinator> gate(coordinator);
    // The lambda is no coroutine itself: it passes its captures by value to the static refineRun,
    // whose frame keeps copies. A coroutine lambda would read its captures from the lambda object,
    // which may be gone when it resumes.
    auto task = coordinator->refineTask([self, gate, kind, generation](std::stop_token stop) {
        return refineRun(self, gate, kind, generation, stop);
    });
    setSlot(kind, Refine{std::move(task), generation});
}

QCoro::Task<void> LibraryTranslationState::refineRun(QPointer<LibraryTranslationState> self,
                                                     QPointer<EngineCoordinator> coordinator,
                                                     Kind kind, int generation,
                                                     std::stop_token stop) {
    if (self) {
        auto run = kind == Kind::transcript ? self->runTranscriptRefine(coordinator, stop)
                                            : self->runBriefingRefine(coordinator, stop);
        co_await std::move(run);
    }
    // The object may have been destroyed during the wait, so nothing of it is touched before this
    // check.
    if (!self)
        co_return;
    const auto& current = self->slot(kind);
    if (current && current->generation == generation)
        self->setSlot(kind, std::nullopt);
}

QCoro::Task<void> LibraryTranslationState::runTranscriptRefine(EngineCoordinator* coordinator,
                                                               std::stop_token stop) {
    QPointer<LibraryTranslationState> self(this);
    // Remembers which session the pass began with, because sessionID_ may name another one by the
    // time it ends.
    const std::optional<QUuid> id = sessionID_;
    const QStringList paragraphs =
        TranscriptParagraphs::paragraphs(transcript_->sourceText(), sourceWasGrouped_);
    auto pass = translation::RefinePass::transcript(transcript_, paragraphs, coordinator,
                                                    interfaceTranslationTexts(), stop);
    const bool accepted = co_await std::move(pass);
    // A result is dropped if the pass wasn't accepted or if the pane moved on: a refine begun for
    // session A writes nothing once B is shown, as the models then hold B's texts.
    if (!self || !accepted || !id || sessionID_ != id)
        co_return;
    // The library writes only what changed.
    if (library_)
        library_->saveTranscriptTranslation(
            *id, transcript_->source().identifier(), transcript_->target().identifier(),
            transcript_->translatedText(), transcript_->isRefined());
    // Comes after the save, because the live state takes up what the library has stored.
    if (live_)
        live_->adoptStoredTranslations();
}

QCoro::Task<void> LibraryTranslationState::runBriefingRefine(EngineCoordinator* coordinator,
                                                             std::stop_token stop) {
    QPointer<LibraryTranslationState> self(this);
    const std::optional<QUuid> id = sessionID_;
    auto pass =
        translation::RefinePass::briefing(insight_, coordinator, interfaceTranslationTexts(), stop);
    const bool accepted = co_await std::move(pass);
    if (!self || !accepted || !id || sessionID_ != id)
        co_return;
    // Saves only the text and its refined flag; the language pair is written with the transcript's
    // translation.
    if (library_)
        library_->saveTranslatedBriefing(*id, briefingKind, insight_->translatedText(),
                                         insight_->isRefined());
    if (live_)
        live_->adoptStoredTranslations();
}

// Requests a stop without waiting, so that show and the destructor can call it from ordinary code.
// Emptying the slots at once also means that a run ending later finds no generation of its own to
// clear.
void LibraryTranslationState::cancelRefines() {
    for (Kind kind : {Kind::transcript, Kind::briefing}) {
        if (auto& running = slot(kind))
            running->task.cancel();
    }
    setSlot(Kind::transcript, std::nullopt);
    setSlot(Kind::briefing, std::nullopt);
}

QCoro::Task<void> LibraryTranslationState::cancelTranscriptRefine() {
    auto run = cancel(Kind::transcript);
    co_await std::move(run);
}

QCoro::Task<void> LibraryTranslationState::cancelBriefingRefine() {
    auto run = cancel(Kind::briefing);
    co_await std::move(run);
}

// Unlike cancelRefines, waits until the run has really ended, so whoever awaits this can rely on
// it being over. With an empty slot it finishes at once.
QCoro::Task<void> LibraryTranslationState::cancel(Kind kind) {
    if (!slot(kind))
        co_return;
    QPointer<LibraryTranslationState> self(this);
    // A copy, because the slot may be emptied or refilled during the wait and a reference into it
    // would no longer point to this run.
    const Refine running = *slot(kind);
    running.task.cancel();
    co_await running.task.result();
    if (!self)
        co_return;
    const auto& current = self->slot(kind);
    // The ending run may have emptied the slot already, or a new refine may have started
    // meanwhile; only the run cancelled here is cleared.
    if (current && current->generation == running.generation)
        self->setSlot(kind, std::nullopt);
}

} // namespace kr::ui
