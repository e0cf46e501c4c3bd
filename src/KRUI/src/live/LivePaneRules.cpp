/*
 * Answers the live pane's questions from what the models hold at the moment of the call; nothing
 * is kept, so an answer goes stale once one of them changes.
 */
#include "live/LivePaneRules.h"

#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/TranslationSettings.h"
#include "KRUI/InsightViewModel.h"
#include "capture/CaptureViewModel.h"

#include <algorithm>
#include <cmath>

namespace kr::ui::livepane {

double heldInterval(double seconds) {
    using translation::TranslationSettings;
    // Tested before the clamp because NaN compares false with both bounds and would come out of
    // std::clamp as it went in.
    if (!std::isfinite(seconds))
        return TranslationSettings::defaultInterval;
    return std::clamp(seconds, TranslationSettings::minInterval, TranslationSettings::maxInterval);
}

bool isTranslationActive(const translation::TranslationSettings& settings) {
    return settings.isSupported() && settings.isEnabled();
}

bool briefingSplitVisible(bool translationActive, bool isGenerating, const QString& output) {
    return translationActive && !isGenerating && !output.isEmpty();
}

translation::RefineGate refineGate(const CaptureViewModel& capture, const InsightViewModel& insight,
                                   const EngineCoordinator& coordinator, const QString& text) {
    // Five bools in a row: a swapped pair still compiles, so keep this order.
    return translation::evaluateRefineGate(
        capture.state() != CaptureState::idle || capture.isWrappingUp(),
        coordinator.engine() != nullptr, coordinator.refinesInFlight() > 0,
        coordinator.busy() || insight.isGenerating(), !text.isEmpty());
}

} // namespace kr::ui::livepane
