/*
 * Reports the first obstacle to a capture, consent before permission, and names the permission
 * row, where a source other than the microphone counts as screen audio.
 */
#include "capture/CaptureGate.h"

namespace kr::ui {

CaptureGate CaptureGate::evaluate(bool consentAcknowledged, bool permissionGranted) {
    if (!consentAcknowledged)
        return Case::needsConsent;
    if (!permissionGranted)
        return Case::needsPermission;
    return Case::ready;
}

QString CaptureGate::permissionIdentifier(AudioSource source) {
    return source == AudioSource::microphone ? QStringLiteral("microphone")
                                             : QStringLiteral("screen-audio");
}

} // namespace kr::ui
