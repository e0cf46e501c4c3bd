/*
 * Keeps the translation and briefing models in step with the library's selected session and writes
 * finished translations back to it. While active, a selection change runs restore(), which loads
 * the session into both states; finished briefing text then flows into the briefing translation,
 * and the end of a pass runs saveTranscript() or saveBriefing(). connections_ lasts for one active
 * period, whereas shownConnections_ is renewed whenever another briefing model is shown.
 * Separately, controls() builds a snapshot of the refine button's state, and refineStateChanged
 * tells its readers to ask again.
 */
#include "librarypane/LibraryUpkeep.h"

#include "KRCore/Messages.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/RefineGate.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationSettings.h"
#include "KRUI/InsightViewModel.h"
#include "capture/CaptureViewModel.h"
#include "library/LibraryBriefingState.h"
#include "library/LibraryViewModel.h"
#include "text/TranscriptSearchModel.h"
#include "translation/LibraryTranslationState.h"
#include "translation/LiveTranslationState.h"

namespace kr::ui {

using translation::TranslationModel;

namespace {

// The stop action's task: a stop pressed twice, or one that ends after a new
// refine started, never clears the newer refine (the state compares
// generations).
QCoro::Task<void> stopRefine(QPointer<LibraryTranslationState> state, bool transcript) {
    // The pointer is held by value in the coroutine and may have gone null before the body runs.
    // Nothing touches the state after the wait, so it may also go away during the cancel.
    if (!state)
        co_return;
    auto cancelling = transcript ? state->cancelTranscriptRefine() : state->cancelBriefingRefine();
    co_await std::move(cancelling);
}

} // namespace

// These connections stay for the object's whole life, unlike those of follow(). Each signal
// matches an input of controls(): running refines, source text, the engine's load and the capture.
LibraryUpkeep::LibraryUpkeep(Models models, QObject* parent)
    : QObject(parent), m_(std::move(models)) {
    // What the refine controls read, whether or not a session is shown.
    if (m_.libraryTx) {
        connect(m_.libraryTx, &LibraryTranslationState::refiningChanged, this,
                &LibraryUpkeep::refineStateChanged);
        // Whether there is text to refine decides availability, so both models are watched for it.
        for (TranslationModel* model : {&m_.libraryTx->transcript(), &m_.libraryTx->insight()})
            connect(model, &TranslationModel::sourceTextChanged, this,
                    &LibraryUpkeep::refineStateChanged);
    }
    if (m_.coordinator) {
        connect(m_.coordinator, &EngineCoordinator::busyChanged, this,
                &LibraryUpkeep::refineStateChanged);
        connect(m_.coordinator, &EngineCoordinator::refinesInFlightChanged, this,
                &LibraryUpkeep::refineStateChanged);
    }
    if (m_.capture) {
        using Field = CaptureViewModel::Field;
        onCapture(m_.capture, this, {Field::state, Field::isWrappingUp},
                  [this] { emit refineStateChanged(); });
    }
}

LibraryUpkeep::~LibraryUpkeep() {
    // Drops the followed connections while the members their handlers use still exist.
    setActive(false);
}

bool LibraryUpkeep::translationActive() const {
    return m_.translation && m_.translation->isSupported() && m_.translation->isEnabled();
}

// Repeating the current state does nothing, so connections are never doubled. Both lists are
// emptied on every real change, and switching on builds them anew.
void LibraryUpkeep::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    for (const auto& c : std::as_const(shownConnections_))
        disconnect(c);
    connections_.clear();
    shownConnections_.clear();
    if (!active)
        return;
    // Comes before restore(), so that if restoring brings up another briefing model, followShown()
    // is already listening for it. The restore below is needed because selectionChanged tells only
    // of later selections.
    follow();
    if (m_.library)
        if (const auto& session = m_.library->selected())
            restore(*session);
}

// Expects connections_ to be empty, which setActive() sees to. Models that are absent are left out
// one by one, so the rest still works without them.
void LibraryUpkeep::follow() {
    if (m_.library)
        connections_ << connect(m_.library, &LibraryViewModel::selectionChanged, this, [this] {
            if (const auto& session = m_.library->selected())
                restore(*session);
        });
    if (m_.briefings) {
        connections_ << connect(m_.briefings, &LibraryBriefingState::shownChanged, this,
                                &LibraryUpkeep::followShown);
        // shownChanged reports only later switches; the model shown at this moment is picked up
        // here.
        followShown();
    }
    if (m_.libraryTx) {
        TranslationModel& transcript = m_.libraryTx->transcript();
        TranslationModel& insight = m_.libraryTx->insight();
        // A change of either language in the transcript's model carries over to the briefing's. No
        // connection here goes the other way.
        connections_ << connect(&transcript, &TranslationModel::sourceChanged, this,
                                &LibraryUpkeep::adoptPair);
        connections_ << connect(&transcript, &TranslationModel::targetChanged, this,
                                &LibraryUpkeep::adoptPair);
        // A pass is complete when the system translation ends or a refine ends.
        const auto ended = [this](TranslationModel* model, void (LibraryUpkeep::*save)()) {
            connections_ << connect(model, &TranslationModel::isTranslatingChanged, this,
                                    [this, model, save] {
                                        if (!model->isTranslating())
                                            (this->*save)();
                                    });
            connections_ << connect(model, &TranslationModel::isRefiningChanged, this,
                                    [this, model, save] {
                                        if (!model->isRefining())
                                            (this->*save)();
                                    });
        };
        // Each model gets two connections, one for each kind of pass, and both lead to the same
        // save. A translation that is later refined is thus saved twice, the second time with the
        // refined text and flag.
        ended(&transcript, &LibraryUpkeep::saveTranscript);
        ended(&insight, &LibraryUpkeep::saveBriefing);
    }
}

// Lets go of the previous briefing model before following the new one; otherwise output of a model
// no longer shown would still set off the handlers. With nothing shown, the list stays empty.
void LibraryUpkeep::followShown() {
    for (const auto& c : std::as_const(shownConnections_))
        disconnect(c);
    shownConnections_.clear();
    InsightViewModel* shown = m_.briefings ? m_.briefings->shown() : nullptr;
    if (!shown)
        return;
    shownConnections_ << connect(shown, &InsightViewModel::outputChanged, this,
                                 &LibraryUpkeep::briefingOutputChanged);
    shownConnections_ << connect(shown, &InsightViewModel::isGeneratingChanged, this,
                                 &LibraryUpkeep::briefingGeneratingChanged);
    // A running draft also blocks refining, so the same signal has the refine controls read again.
    shownConnections_ << connect(shown, &InsightViewModel::isGeneratingChanged, this,
                                 &LibraryUpkeep::refineStateChanged);
}

void LibraryUpkeep::restore(const Session& session) {
    // The recording type was chosen for the session before, so it must not carry over to this one.
    if (m_.clearBriefingType)
        m_.clearBriefingType();
    // Either search may be absent, and one already at step 0 is left alone.
    for (TranscriptSearchModel* search : {m_.search, m_.briefingSearch})
        if (search && search->step() != 0)
            search->setStep(0);
    if (m_.libraryTx) {
        const TranslationLanguage target =
            m_.translation ? m_.translation->lastTarget() : TranslationModel::defaultTarget();
        // The translation state moves to this session before the briefing does, so text that
        // briefingOutputChanged() hands on during the briefing's switch meets the right session.
        m_.libraryTx->show(session, target);
    }
    if (m_.briefings)
        m_.briefings->show(session);
    // The shown briefing model may be another one now, or the same one with
    // its stored text: the briefing translation starts from what it shows.
    if (m_.briefings && m_.libraryTx && !m_.briefings->shown()->isGenerating())
        m_.libraryTx->insight().setSourceText(m_.briefings->shown()->output());
}

// Works as a pair with briefingGeneratingChanged(): output that changes during a draft is held
// back here, and the final text is passed on when the draft ends. Output changing outside a draft
// passes straight through.
void LibraryUpkeep::briefingOutputChanged() {
    InsightViewModel* shown = m_.briefings->shown();
    // While a draft streams its partial text is not handed on.
    if (!shown->isGenerating() && m_.libraryTx)
        m_.libraryTx->insight().setSourceText(shown->output());
}

// Only the end of a draft matters; its start hands nothing on.
void LibraryUpkeep::briefingGeneratingChanged() {
    InsightViewModel* shown = m_.briefings->shown();
    if (!shown->isGenerating() && m_.libraryTx)
        m_.libraryTx->insight().setSourceText(shown->output());
}

void LibraryUpkeep::adoptPair() {
    m_.libraryTx->insight().adopt(m_.libraryTx->transcript());
}

void LibraryUpkeep::saveTranscript() {
    if (!translationActive() || !m_.library || !m_.libraryTx)
        return;
    // The identifier comes from the translation state, not from the library's selection, so the
    // text is filed under the session it was made for.
    const auto& id = m_.libraryTx->sessionID();
    const TranslationModel& model = m_.libraryTx->transcript();
    // A pass that ended without text writes nothing, so it cannot replace a stored translation
    // with an empty one.
    if (!id || model.translatedText().isEmpty())
        return;
    m_.library->saveTranscriptTranslation(*id, model.source().identifier(),
                                          model.target().identifier(), model.translatedText(),
                                          model.isRefined());
}

// Same guards as saveTranscript(), but filed under the briefing key and without the language pair.
void LibraryUpkeep::saveBriefing() {
    if (!translationActive() || !m_.library || !m_.libraryTx)
        return;
    const auto& id = m_.libraryTx->sessionID();
    const TranslationModel& model = m_.libraryTx->insight();
    if (!id || model.translatedText().isEmpty())
        return;
    m_.library->saveTranslatedBriefing(*id, InsightViewModel::briefingKey(), model.translatedText(),
                                       model.isRefined());
}

RefineControls LibraryUpkeep::refineControls() const {
    return controls(Kind::transcript);
}

RefineControls LibraryUpkeep::briefingRefineControls() const {
    return controls(Kind::briefing);
}

// Describes one moment only; the values do not follow later changes. The unit and help text are
// filled in even without a translation state, in which case start and stop stay unset.
RefineControls LibraryUpkeep::controls(Kind kind) const {
    RefineControls c;
    const bool transcript = kind == Kind::transcript;
    c.progressUnit = transcript ? RefineUnit::paragraphs : RefineUnit::lines;
    c.help = message(transcript
                         ? QStringLiteral("Re-translate the whole transcript with the on-device "
                                          "language model \u2014 more accurate, and takes a few "
                                          "minutes")
                         : QStringLiteral("Re-translate the briefing with the on-device language "
                                          "model \u2014 more accurate with figures and formatting, "
                                          "and takes up to a minute"));
    if (!m_.libraryTx)
        return c;
    c.isRunning =
        transcript ? m_.libraryTx->isRefiningTranscript() : m_.libraryTx->isRefiningBriefing();
    const TranslationModel& model =
        transcript ? m_.libraryTx->transcript() : m_.libraryTx->insight();
    // A capture that is wrapping up still counts as capturing, so refining stays unavailable until
    // it has finished.
    const bool capturing = m_.capture && (m_.capture->isActive() || m_.capture->isWrappingUp());
    const bool hasEngine = m_.coordinator && m_.coordinator->engine() != nullptr;
    const bool refining = m_.coordinator && m_.coordinator->refinesInFlight() > 0;
    const bool drafting = m_.briefings && m_.briefings->shown()->isGenerating();
    // A briefing draft counts as busy for the transcript's control too, not just for the
    // briefing's.
    const bool busy = (m_.coordinator && m_.coordinator->busy()) || drafting;
    // Source text made only of spaces or line breaks counts as none, as it is trimmed first.
    c.isAvailable = translation::isReady(translation::evaluateRefineGate(
        capturing, hasEngine, refining, busy, !model.sourceText().trimmed().isEmpty()));
    // The actions may be kept longer than these objects live, so they capture guarded pointers and
    // no reference to this object. Starting does nothing once either one is gone.
    QPointer<LibraryTranslationState> state(m_.libraryTx);
    QPointer<EngineCoordinator> coordinator(m_.coordinator);
    c.start = [state, coordinator, transcript] {
        if (!state || !coordinator)
            return;
        if (transcript)
            state->startTranscriptRefine(coordinator);
        else
            state->startBriefingRefine(coordinator);
    };
    // The returned task is dropped on purpose: a QCoro task starts running at once, so the cancel
    // is under way without anyone awaiting it.
    c.stop = [state, transcript] { stopRefine(state, transcript); };
    return c;
}

} // namespace kr::ui
