#pragma once

#include "kit/StatusGlyph.h"

#include <KRAudioCapture/CaptureTypes.h>
#include <QString>
#include <optional>

namespace kr::ui {

// How far an import with a known length has been transcribed.
struct ImportProgress {
    enum class Kind { transcribing, finishing };
    Kind kind = Kind::transcribing;
    // 0 to 1; only meaningful while transcribing.
    double fraction = 0;

    static ImportProgress transcribing(double fraction) { return {Kind::transcribing, fraction}; }
    static ImportProgress finishing() { return {Kind::finishing, 0}; }

    friend bool operator==(const ImportProgress& a, const ImportProgress& b) {
        return a.kind == b.kind && (a.kind == Kind::finishing || a.fraction == b.fraction);
    }
};

// The recorder's flags that the status line, its glyph and the elapsed time
// depend on.
struct CaptureStatusInputs {
    CaptureState state = CaptureState::idle;
    CaptureHealth health = CaptureHealth::healthy;
    bool isInitializing = false;
    bool isWrappingUp = false;
    bool isImporting = false;
    bool isImportPaused = false;
};

// The rules of the live window's status area, as plain functions of the flags.
namespace CaptureStatus {

// The English status line (the key of its message).
QString statusKey(const CaptureStatusInputs& in);
// The status line in the interface language.
QString statusText(const CaptureStatusInputs& in);
StatusGlyph statusGlyph(const CaptureStatusInputs& in);
// Running with a capture that is not healthy.
bool isCaptureDegraded(const CaptureStatusInputs& in);
// The short status shown instead of the elapsed time: none while importing;
// the status line while the capture is degraded and no stop is finishing.
std::optional<QString> statusWord(const CaptureStatusInputs& in);
bool showsElapsed(const CaptureStatusInputs& in);
bool offersPause(const CaptureStatusInputs& in);
// "mm:ss" below an hour, "h:mm:ss" from an hour on, whole seconds.
QString elapsedText(double seconds);
// None unless an import of known, positive length runs.
std::optional<ImportProgress> importProgress(bool isImporting,
                                             const std::optional<double>& importDuration,
                                             double committedThrough);

} // namespace CaptureStatus

} // namespace kr::ui
