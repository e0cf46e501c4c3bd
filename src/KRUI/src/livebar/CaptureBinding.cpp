/*
 * Joins the capture, briefing, translation, consent, permission and library models to the controls
 * that show and drive a capture. Model signals are funnelled into one changed() that carries no
 * detail; rowInputs(), pillInputs() and menuInputs() then read the models afresh at each call, and
 * nothing is cached here. Commands come back through perform() and the methods beside it, which
 * pass them to the models, the pending session's callbacks or the window hooks. Source choice,
 * import and both refines test their condition again when called, since the control that asked may
 * have been drawn earlier.
 */
#include "livebar/CaptureBinding.h"

#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "capture/CaptureViewModel.h"
#include "legal/ConsentViewModel.h"
#include "library/LibraryViewModel.h"
#include "live/LivePaneRules.h"
#include "shell/NavigationModel.h"
#include "shell/PermissionsViewModel.h"
#include "translation/LiveTranslationState.h"

#include <KRTranslation/RefineGate.h>
#include <KRTranslation/TranslationSettings.h>

namespace kr::ui {

// Construction connects but emits nothing, so a listener has to read the inputs once by itself
// before the first changed().
CaptureBinding::CaptureBinding(Models models, PendingSession pending, Hooks hooks, QObject* parent)
    : QObject(parent), models_(std::move(models)), pending_(std::move(pending)),
      hooks_(std::move(hooks)) {
    auto& c = models_.capture;
    using Field = CaptureViewModel::Field;
    // The status line and the import's progress, the elapsed time, the source
    // and the transcript (which offers Save).
    connect(&c, &CaptureViewModel::changed, this, [this](Field field) {
        // A capture field that one of the snapshots depends on must pass this filter; otherwise
        // the controls keep its old value until some other signal arrives.
        if (session::RecordingSession::isStatus(field) ||
            session::RecordingSession::isImportProgress(field) || field == Field::elapsed ||
            field == Field::audioSource || field == Field::transcript)
            emit changed();
    });
    connect(&c, &CaptureViewModel::lastErrorChanged, this, &CaptureBinding::changed);
    connect(&models_.engineCoordinator, &EngineCoordinator::refinesInFlightChanged, this,
            &CaptureBinding::changed);
    connect(&models_.engineCoordinator, &EngineCoordinator::busyChanged, this,
            &CaptureBinding::changed);
    connect(&models_.consent, &ConsentViewModel::didAcknowledgeChanged, this,
            &CaptureBinding::changed);
    connect(&models_.permissions, &PermissionsViewModel::itemsChanged, this,
            &CaptureBinding::changed);
    // The pending session is a library row; saving is refused while the live
    // briefing is drafted.
    connect(&models_.library, &LibraryViewModel::sessionsChanged, this, &CaptureBinding::changed);
    connect(&models_.insightLive, &InsightViewModel::isGeneratingChanged, this,
            &CaptureBinding::changed);
    connect(&models_.insightLive, &InsightViewModel::outputChanged, this, &CaptureBinding::changed);
    connect(&models_.translation, &translation::TranslationSettings::isEnabledChanged, this,
            &CaptureBinding::changed);
    // The refine items read the live texts and whether a refine of them runs.
    if (LiveTranslationState* live = models_.liveTx) {
        // Both models are watched because refineReady() reads either one. Without a live state it
        // answers false, so there is nothing to connect.
        for (translation::TranslationModel* m : {&live->transcript(), &live->insight()}) {
            connect(m, &translation::TranslationModel::sourceTextChanged, this,
                    &CaptureBinding::changed);
            connect(m, &translation::TranslationModel::isRefiningChanged, this,
                    &CaptureBinding::changed);
        }
        connect(live, &LiveTranslationState::refiningChanged, this, &CaptureBinding::changed);
    }
}

CaptureBinding::~CaptureBinding() = default;

bool CaptureBinding::hasPendingSession() const {
    // A callback left unset counts as no pending session.
    return pending_.exists && pending_.exists();
}

CaptureRowInputs CaptureBinding::rowInputs() const {
    const auto& c = models_.capture;
    CaptureRowInputs in;
    in.state = c.state();
    in.isWrappingUp = c.isWrappingUp();
    in.isImporting = c.isImporting();
    in.offersPause = c.offersPause();
    in.refinesInFlight = models_.engineCoordinator.refinesInFlight();
    in.hasPendingSession = hasPendingSession();
    // Asked left to right: canSave() runs only when a session is pending, and a session without
    // that callback can't be saved. With exists() true and canSave unset, the row still gets
    // hasPendingSession true but canSave false.
    in.canSave = in.hasPendingSession && pending_.canSave && pending_.canSave();
    in.gate = gate();
    return in;
}

StatusPillInputs CaptureBinding::pillInputs() const {
    const auto& c = models_.capture;
    StatusPillInputs in;
    in.state = c.state();
    in.isCaptureDegraded = c.isCaptureDegraded();
    in.isImportPaused = c.isImportPaused();
    in.isWrappingUp = c.isWrappingUp();
    in.isImporting = c.isImporting();
    in.refinesInFlight = models_.engineCoordinator.refinesInFlight();
    in.statusGlyph = c.statusGlyph();
    in.statusWord = c.statusWord();
    in.statusText = c.statusText();
    return in;
}

LiveMenuInputs CaptureBinding::menuInputs() const {
    const auto& c = models_.capture;
    LiveMenuInputs in;
    in.state = c.state();
    in.refinesInFlight = models_.engineCoordinator.refinesInFlight();
    in.isImporting = c.isImporting();
    in.isInitializing = c.isInitializing();
    in.isWrappingUp = c.isWrappingUp();
    in.offersPause = c.offersPause();
    in.hasPendingSession = hasPendingSession();
    in.gate = gate();
    // Passed apart from the two ready flags, because the refine gate behind them doesn't look at
    // whether translation is active.
    in.translationActive = models_.translation.isActive();
    in.transcriptRefineReady = refineReady(false);
    in.briefingRefineReady = refineReady(true);
    return in;
}

bool CaptureBinding::refineReady(bool briefing) const {
    const LiveTranslationState* live = models_.liveTx;
    if (!live)
        return false;
    const QString& text = briefing ? live->insight().sourceText() : live->transcript().sourceText();
    // Shares the live pane's rule instead of repeating its conditions here, so a change to the
    // rule reaches the menu too.
    return translation::isReady(livepane::refineGate(models_.capture, models_.insightLive,
                                                     models_.engineCoordinator, text));
}

std::optional<double> CaptureBinding::importFraction() const {
    const auto progress = models_.capture.importProgress();
    // Other stages of an import give no fraction, the same as no import at all; nullopt here is
    // not a progress of 0.
    if (!progress || progress->kind != ImportProgress::Kind::transcribing)
        return std::nullopt;
    return progress->fraction;
}

bool CaptureBinding::isRecording() const {
    return models_.capture.isRecording();
}

CaptureGate CaptureBinding::gate() const {
    // Judged for the source chosen now, so switching the source can change the gate; that is one
    // reason audioSource is among the fields that emit changed().
    return CaptureGate::evaluate(models_.consent, models_.permissions,
                                 models_.capture.audioSource());
}

bool CaptureBinding::permissionNeedsAttention() const {
    // Only the chosen source counts: a permission missing for another source raises no attention
    // here.
    return !models_.permissions.isGranted(models_.capture.audioSource());
}

bool CaptureBinding::sourceChoiceEnabled() const {
    return models_.capture.state() == CaptureState::idle && !models_.capture.isInitializing();
}

bool CaptureBinding::importAvailable() const {
    return AudioImport::isAvailable(
        models_.capture, models_.engineCoordinator.refinesInFlight() > 0, hasPendingSession());
}

void CaptureBinding::perform(CaptureAction action, CaptureRowVariant variant) {
    // The variant matters only for the terms and the permission, where the panel must bring up the
    // main window first; reviewing an unsaved session opens it from either variant.
    const bool panel = variant == CaptureRowVariant::panel;
    auto openMain = [this] {
        if (hooks_.openMainWindow)
            hooks_.openMainWindow();
    };
    // There is no default branch, so a compiler that warns about switches can point out an action
    // added later without a case.
    switch (action) {
    case CaptureAction::none:
        return;
    case CaptureAction::stopRefining:
        stopRefining();
        return;
    case CaptureAction::save:
        if (pending_.save)
            pending_.save();
        return;
    case CaptureAction::discard:
        // The moment of discarding comes from the hook when one is set, which lets a caller supply
        // its own time; otherwise it is the present.
        if (pending_.discard)
            pending_.discard(hooks_.now ? hooks_.now() : Date::now());
        return;
    case CaptureAction::reviewTerms:
        if (panel) {
            // The consent is given in the main window, on the Live pane.
            models_.nav.setSelection(SidebarItem::live);
            openMain();
        }
        // Runs for both variants and, from the panel, after the main window was asked to open, so
        // the page is already selected when the terms are presented.
        if (hooks_.presentConsent)
            hooks_.presentConsent();
        return;
    case CaptureAction::grantPermission:
        models_.nav.showSettings(SettingsTab::privacy);
        if (panel)
            openMain();
        return;
    case CaptureAction::reviewUnsavedSession:
        models_.nav.setSelection(SidebarItem::live);
        openMain();
        return;
    case CaptureAction::startCapture:
        start();
        return;
    case CaptureAction::pause: {
        // The task is named only to be dropped: the call returns without waiting for the pause,
        // and its outcome is not reported here. Resume, start, stop and the cancelling of refines
        // are launched the same way.
        [[maybe_unused]] auto task = models_.capture.pause();
        return;
    }
    case CaptureAction::resume: {
        [[maybe_unused]] auto task = models_.capture.resume();
        return;
    }
    case CaptureAction::stop:
        stop();
        return;
    }
}

void CaptureBinding::chooseSource(AudioSource source) {
    if (!sourceChoiceEnabled())
        return;
    models_.capture.setAudioSource(source);
}

void CaptureBinding::importFile() {
    if (!importAvailable())
        return;
    // Turning to the Live page is handed over as a callback, so a call refused above leaves the
    // selection alone.
    AudioImport::present(
        models_.capture, [this] { models_.nav.setSelection(SidebarItem::live); },
        hooks_.chooseImportFile);
}

void CaptureBinding::pauseOrResume() {
    // The choice is made now, as the recorder is, not when the title was
    // drawn.
    if (models_.capture.offersPause()) {
        [[maybe_unused]] auto task = models_.capture.pause();
    } else {
        [[maybe_unused]] auto task = models_.capture.resume();
    }
}

void CaptureBinding::start() {
    [[maybe_unused]] auto task = models_.capture.start();
}

void CaptureBinding::stop() {
    [[maybe_unused]] auto task = models_.capture.stop();
}

void CaptureBinding::stopRefining() {
    // Goes to the coordinator because its refinesInFlight() is the count the inputs show.
    [[maybe_unused]] auto task = models_.engineCoordinator.cancelRefines();
}

void CaptureBinding::refineTranslation() {
    // The item may be stale when it is chosen; the rule decides now.
    if (!LiveMenuRule::decide(menuInputs()).refineTranslation)
        return;
    // liveTx is not tested here: without one transcriptRefineReady is false, and this line counts
    // on the rule refusing the item in that case.
    models_.liveTx->startFinalTranslation(&models_.engineCoordinator);
}

void CaptureBinding::refineBriefingTranslation() {
    if (!LiveMenuRule::decide(menuInputs()).refineBriefingTranslation)
        return;
    // Relies on briefingRefineReady in the same way, so keep the rule's check ahead of this call.
    models_.liveTx->startBriefingRefine(&models_.engineCoordinator);
}

} // namespace kr::ui
