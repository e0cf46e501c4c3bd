#include "shell/PermissionWords.h"

#include "KRCore/Messages.h"

namespace kr::ui {

// There is no screen-recording permission on this platform: the row stands for
// the sound server letting us record what the computer plays.
const QString& PermissionWords::screenAudio() {
    static const QString text = KestrelRoom::tr("System Audio Recording");
    return text;
}

const QString& PermissionWords::screenAudioRationale() {
    static const QString text = KestrelRoom::tr(
        "Captures system audio when System Audio is the selected input source — never your "
        "screen.");
    return text;
}

const QString& PermissionWords::microphone() {
    static const QString text = KestrelRoom::tr("Microphone");
    return text;
}

const QString& PermissionWords::microphoneRationale() {
    static const QString text = KestrelRoom::tr(
        "Records from your microphone when Microphone is the selected input source.");
    return text;
}

} // namespace kr::ui
