/*
 * Turns the recorder's flags into the status line, glyph, elapsed time and import progress,
 * without keeping state. Several flags can be set at once, so the order of the tests decides which
 * one the user sees. statusText() translates the key that statusKey() picks, statusWord() borrows
 * that text for a degraded capture, and showsElapsed() gives way whenever statusWord() has
 * something to say.
 */
#include "capture/CaptureStatus.h"

#include "KRCore/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kr::ui::CaptureStatus {

QString statusKey(const CaptureStatusInputs& in) {
    if (in.isImportPaused)
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Paused"));
    // While an import is still initializing this is passed over, so an idle recorder shows
    // "Initializing…" instead, unless it is wrapping up.
    if (in.isImporting && !in.isInitializing)
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Importing…"));
    if (in.isWrappingUp)
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Wrapping up…"));
    if (in.isInitializing && in.state == CaptureState::idle)
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Initializing…"));
    switch (in.state) {
    case CaptureState::idle:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Idle"));
    case CaptureState::paused:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Paused"));
    case CaptureState::running:
        break;
    }
    switch (in.health) {
    case CaptureHealth::healthy:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Recording…"));
    case CaptureHealth::reconnecting:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Reconnecting audio…"));
    case CaptureHealth::failed:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Audio disconnected"));
    }
    return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Recording…"));
}

QString statusText(const CaptureStatusInputs& in) {
    return message(statusKey(in));
}

StatusGlyph statusGlyph(const CaptureStatusInputs& in) {
    if (in.isImportPaused)
        return StatusGlyph::pauseBars;
    if (in.isWrappingUp)
        return StatusGlyph::spinner;
    switch (in.state) {
    case CaptureState::idle:
        return in.isInitializing ? StatusGlyph::spinner : StatusGlyph::dot;
    case CaptureState::running:
        return in.health == CaptureHealth::healthy ? StatusGlyph::pulsingDot : StatusGlyph::dot;
    case CaptureState::paused:
        return StatusGlyph::pauseBars;
    }
    return StatusGlyph::dot;
}

bool isCaptureDegraded(const CaptureStatusInputs& in) {
    return in.state == CaptureState::running && in.health != CaptureHealth::healthy;
}

std::optional<QString> statusWord(const CaptureStatusInputs& in) {
    if (in.isImporting)
        return std::nullopt;
    if (!in.isWrappingUp && isCaptureDegraded(in))
        return statusText(in);
    return std::nullopt;
}

bool showsElapsed(const CaptureStatusInputs& in) {
    // statusWord() gives nothing during an import either, so without this test the clock would
    // appear.
    if (in.isImporting)
        return false;
    return !statusWord(in).has_value();
}

bool offersPause(const CaptureStatusInputs& in) {
    return !in.isImportPaused && in.state == CaptureState::running;
}

QString elapsedText(double seconds) {
    // Whole seconds, truncated; a clock never shows a negative or undefined time.
    const int64_t s = std::isfinite(seconds) && seconds > 0 ? int64_t(seconds) : 0;
    const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3599.9 seconds become 3599 and read "59:59"; 3725 seconds read "1:02:05", with the hours not
    // padded.
    if (s < 3600)
        return two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') +
           two(s % 60);
}

std::optional<ImportProgress> importProgress(bool isImporting,
                                             const std::optional<double>& importDuration,
                                             double committedThrough) {
    // Written as a negated comparison so that a NaN length is turned away along with zero and
    // negative ones.
    if (!isImporting || !importDuration || !(*importDuration > 0))
        return std::nullopt;
    double fraction = committedThrough / *importDuration;
    // The negated test also catches NaN and sets it to 0.
    if (!(fraction > 0))
        fraction = 0;
    if (fraction > 1)
        fraction = 1;
    // With a length of 200 seconds, 50 committed give 0.25; 200 or 230 both give 1 after the clamp
    // and count as finishing.
    if (fraction < 1)
        return ImportProgress::transcribing(fraction);
    return ImportProgress::finishing();
}

} // namespace kr::ui::CaptureStatus
