#include "livebar/LiveMenuRule.h"

namespace kr::ui::LiveMenuRule {

LiveMenuState decide(const LiveMenuInputs& in) {
    const bool idle = in.state == CaptureState::idle;
    const bool refining = idle && in.refinesInFlight > 0;
    const bool busy = !idle || in.isImporting || refining || in.hasPendingSession;

    LiveMenuState s;
    s.startCapture = !busy && in.gate.isReady();
    s.titleIsPause = in.offersPause;
    s.pauseOrResume = !idle && (!in.isWrappingUp || in.isImporting);
    s.stop = s.pauseOrResume;
    s.import = idle && !in.isInitializing && !refining && !in.hasPendingSession;
    s.refineTranslation = in.translationActive && in.transcriptRefineReady;
    s.refineBriefingTranslation = in.translationActive && in.briefingRefineReady;
    s.stopRefining = refining;
    s.inputSource = idle && !in.isInitializing;
    return s;
}

} // namespace kr::ui::LiveMenuRule
