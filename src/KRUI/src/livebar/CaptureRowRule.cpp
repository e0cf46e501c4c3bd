#include "livebar/CaptureRowRule.h"

namespace kr::ui::CaptureRowRule {

namespace {

CaptureButtonSpec pauseOrResume(bool offersPause, bool inert) {
    if (offersPause)
        return {CaptureAction::pause,
                QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Pause")),
                QStringLiteral("pause.fill"),
                CaptureTint::yellow,
                inert,
                {}};
    return {CaptureAction::resume,
            QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Resume")),
            QStringLiteral("play.fill"),
            CaptureTint::green,
            inert,
            {}};
}

CaptureButtonSpec stopButton(bool inert) {
    return {CaptureAction::stop,
            QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Stop")),
            QStringLiteral("stop.fill"),
            CaptureTint::red,
            inert,
            {}};
}

} // namespace

bool isRefiningIdle(CaptureState state, int refinesInFlight) {
    return state == CaptureState::idle && refinesInFlight > 0;
}

std::vector<CaptureButtonSpec> decide(const CaptureRowInputs& in, CaptureRowVariant variant) {
    const bool idle = in.state == CaptureState::idle;

    // An import's wrap-up still transcribes and can be paused or cut short;
    // only a live recording's wrap-up shows the inert pair.
    if (in.isWrappingUp && !in.isImporting) {
        auto first = pauseOrResume(in.offersPause, true);
        first.action = CaptureAction::none;
        auto second = stopButton(true);
        second.action = CaptureAction::none;
        return {first, second};
    }

    if (isRefiningIdle(in.state, in.refinesInFlight))
        return {{CaptureAction::stopRefining,
                 QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Stop Refining")),
                 QStringLiteral("stop.fill"),
                 CaptureTint::purple,
                 false,
                 {}}};

    if (idle && in.hasPendingSession) {
        if (variant == CaptureRowVariant::panel)
            return {{CaptureAction::reviewUnsavedSession,
                     QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Review Unsaved Session")),
                     QStringLiteral("tray.full.fill"),
                     CaptureTint::orange,
                     false,
                     {}}};
        return {{CaptureAction::save, QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Save")),
                 QStringLiteral("tray.and.arrow.down.fill"), CaptureTint::green, !in.canSave,
                 QStringLiteral(
                     QT_TRANSLATE_NOOP("KestrelRoom", "Keep this recording in the Library"))},
                {CaptureAction::discard,
                 QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Discard")),
                 QStringLiteral("trash.fill"), CaptureTint::red, false,
                 QStringLiteral(
                     QT_TRANSLATE_NOOP("KestrelRoom", "Move this recording to Recently Deleted"))}};
    }

    if (idle) {
        if (in.gate == CaptureGate::Case::needsConsent)
            return {{CaptureAction::reviewTerms,
                     QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Review Terms")),
                     QStringLiteral("doc.text"),
                     CaptureTint::orange,
                     false,
                     {}}};
        if (in.gate == CaptureGate::Case::needsPermission)
            return {{CaptureAction::grantPermission,
                     QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Grant Permission…")),
                     QStringLiteral("exclamationmark.circle.fill"),
                     CaptureTint::orange,
                     false,
                     {}}};
        return {{CaptureAction::startCapture,
                 QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Start Capture")),
                 QStringLiteral("record.circle"),
                 CaptureTint::green,
                 in.isImporting,
                 {}}};
    }

    return {pauseOrResume(in.offersPause, false), stopButton(false)};
}

} // namespace kr::ui::CaptureRowRule
