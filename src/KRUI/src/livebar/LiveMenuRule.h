#pragma once

#include "capture/CaptureGate.h"

#include <KRAudioCapture/CaptureTypes.h>

namespace kr::ui {

// What the Live menu reads of the models.
struct LiveMenuInputs {
    CaptureState state = CaptureState::idle;
    int refinesInFlight = 0;
    bool isImporting = false;
    bool isInitializing = false;
    bool isWrappingUp = false;
    bool offersPause = false;
    bool hasPendingSession = false;
    // Whether capture may be offered: consent, then the selected source's
    // permission.
    CaptureGate gate = CaptureGate::Case::needsConsent;
    // Translation is supported and switched on.
    bool translationActive = false;
    // The refine gate is ready for the live transcript and for the live
    // briefing's text.
    bool transcriptRefineReady = false;
    bool briefingRefineReady = false;
};

// The Live menu's enabled states and its second entry's title.
struct LiveMenuState {
    bool startCapture = false;
    // "Pause" when true, else "Resume".
    bool titleIsPause = false;
    bool pauseOrResume = false;
    bool stop = false;
    bool import = false;
    bool refineTranslation = false;
    bool refineBriefingTranslation = false;
    bool stopRefining = false;
    bool inputSource = false;

    friend bool operator==(const LiveMenuState&, const LiveMenuState&) = default;
};

namespace LiveMenuRule {

// Refining: idle with a refine in flight. Busy: not idle, importing, refining,
// or an unsaved session waits. Start needs not busy and a ready capture gate. Pause and Stop need a
// recording that is not a live wrap-up (an import's wrap-up can still be paused or cut short).
// Import needs idle, no model loading, no refine and nothing waiting. The source can change only
// while idle and no model loads.
LiveMenuState decide(const LiveMenuInputs& in);

} // namespace LiveMenuRule

} // namespace kr::ui
