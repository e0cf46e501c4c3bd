/*
 * Turns a snapshot of the recorder's state into what the status pill shows. It is a pure function
 * of its inputs: decide picks the glyph, word and description, and asks tone for the colour.
 */
#include "livebar/StatusPillRule.h"

#include "KRCore/Messages.h"
#include "livebar/CaptureRowRule.h"

namespace kr::ui::StatusPillRule {

namespace {

StatusTone tone(const StatusPillInputs& in, bool refiningIdle) {
    if (in.isCaptureDegraded || in.isImportPaused)
        return StatusTone::caution;
    if (in.isWrappingUp || in.state == CaptureState::running)
        return StatusTone::active;
    if (refiningIdle)
        return StatusTone::refining;
    if (in.state == CaptureState::paused)
        return StatusTone::caution;
    return StatusTone::quiet;
}

} // namespace

StatusPillSpec decide(const StatusPillInputs& in) {
    const bool refiningIdle = CaptureRowRule::isRefiningIdle(in.state, in.refinesInFlight);
    StatusPillSpec spec;
    // The tone is chosen apart from the glyph, so a paused import during an idle refine gives the
    // spinner in the caution colour.
    spec.tone = tone(in, refiningIdle);
    if (refiningIdle) {
        const QString refining = KestrelRoom::tr("Refining…");
        spec.glyph = StatusGlyph::spinner;
        spec.word = refining;
        spec.description = refining;
    } else {
        spec.glyph = in.statusGlyph;
        spec.word = in.statusWord;
        spec.description = in.statusText;
    }
    // A word or an import under way takes the place of the elapsed time.
    spec.showsElapsed = !spec.word && !in.isImporting && !in.statusWord;
    return spec;
}

} // namespace kr::ui::StatusPillRule
