#pragma once

namespace kr::translation {

// Whether a refine of a translation may be offered now, and if not the first
// reason that stands in the way. Callers use only whether it is ready.
enum class RefineGate { capturing, noEngine, alreadyRefining, engineBusy, noTextToRefine, ready };

inline bool isReady(RefineGate gate) {
    return gate == RefineGate::ready;
}

// The first reason that applies, in this order: a recording runs or is being
// wrapped up; no language model; a refine is already running; the engine is
// held (or the live briefing is being drafted); nothing to refine.
inline RefineGate evaluateRefineGate(bool isCapturing, bool hasEngine, bool isRefining,
                                     bool isEngineBusy, bool hasText) {
    if (isCapturing)
        return RefineGate::capturing;
    if (!hasEngine)
        return RefineGate::noEngine;
    if (isRefining)
        return RefineGate::alreadyRefining;
    if (isEngineBusy)
        return RefineGate::engineBusy;
    if (!hasText)
        return RefineGate::noTextToRefine;
    return RefineGate::ready;
}

} // namespace kr::translation
