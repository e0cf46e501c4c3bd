#pragma once

#include "KRTranslation/RefineGate.h"

#include <QString>

namespace kr {
class EngineCoordinator;
}

namespace kr::translation {
class TranslationSettings;
}

namespace kr::ui {

class CaptureViewModel;
class InsightViewModel;

// The live pane's decisions, as plain functions of what the models hold.
namespace livepane {

// The pause between two refresh passes of the live translation, read before
// every pass: held to 3...60 seconds, 10 for a value that is not a finite
// number, so a hand-edited 0 or negative setting cannot make the loop spin.
double heldInterval(double seconds);

// The service exists and the switch is on, asked in that order.
bool isTranslationActive(const translation::TranslationSettings& settings);

// The briefing's translation shows beside it: translation is active, no draft
// runs and the briefing has text.
bool briefingSplitVisible(bool translationActive, bool isGenerating, const QString& output);

// Whether a refine of text may start now, and else why not: a recording runs
// or winds up, there is no language model, a refine is in flight, the engine
// or a briefing draft holds it, or there is no text.
translation::RefineGate refineGate(const CaptureViewModel& capture, const InsightViewModel& insight,
                                   const EngineCoordinator& coordinator, const QString& text);

} // namespace livepane
} // namespace kr::ui
