#include "shell/PermissionWords.h"

#include "KRDocuments/Messages.h"

namespace kr::ui {

// There is no screen-recording permission on this platform: the row stands for
// the sound server letting us record what the computer plays.
const QString& PermissionWords::screenAudio() {
    static const QString text = message(QStringLiteral("System Audio Recording"));
    return text;
}

const QString& PermissionWords::screenAudioRationale() {
    static const QString text = message(QStringLiteral(
        "Captures system audio when System Audio is the selected input source — never your "
        "screen."));
    return text;
}

const QString& PermissionWords::microphone() {
    static const QString text = message(QStringLiteral("Microphone"));
    return text;
}

const QString& PermissionWords::microphoneRationale() {
    static const QString text = message(QStringLiteral(
        "Records from your microphone when Microphone is the selected input source."));
    return text;
}

} // namespace kr::ui
