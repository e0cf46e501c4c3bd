#pragma once

#include "kit/StatusGlyph.h"

#include <KRAudioCapture/CaptureTypes.h>
#include <QString>
#include <optional>

namespace kr::ui {

// The colour of the recorder's status, by meaning. The toolbar's pill draws
// caution in the palette's yellow; the tray panel in the desktop's orange.
enum class StatusTone { caution, active, refining, quiet };

// What the status area reads of the recorder.
struct StatusPillInputs {
    CaptureState state = CaptureState::idle;
    bool isCaptureDegraded = false;
    bool isImportPaused = false;
    bool isWrappingUp = false;
    bool isImporting = false;
    int refinesInFlight = 0;
    // The recorder's own glyph, short word and status line.
    StatusGlyph statusGlyph = StatusGlyph::dot;
    std::optional<QString> statusWord;
    QString statusText;
};

struct StatusPillSpec {
    StatusGlyph glyph = StatusGlyph::dot;
    StatusTone tone = StatusTone::quiet;
    // Shown beside the glyph; none leaves the place to the elapsed time.
    std::optional<QString> word;
    // The spoken label of the glyph.
    QString description;
    bool showsElapsed = true;

    friend bool operator==(const StatusPillSpec&, const StatusPillSpec&) = default;
};

namespace StatusPillRule {

// The first colour that applies: a degraded capture or a paused import is a
// caution, a wrap-up or a running recording (an import runs too) is active, a
// refine while idle is refining, a paused recording is a caution, idle is
// quiet. A refine while idle turns the glyph into the spinner and says
// "Refining…" (in the interface language) in place of the recorder's word.
StatusPillSpec decide(const StatusPillInputs& in);

} // namespace StatusPillRule

} // namespace kr::ui
