#include "shell/SystemPermissions.h"

#include "shell/PermissionWords.h"

#include <KRAudioCapture/CapturePermissions.h>

namespace kr::ui {

bool requestSystemAudioAccess() {
    // Nothing can be asked for; the answer shows at the re-check that follows.
    (void)ScreenRecordingPermission::request();
    return true;
}

std::vector<PermissionItem> systemPermissions() {
    PermissionItem screenAudio;
    screenAudio.id = QStringLiteral("screen-audio");
    screenAudio.name = PermissionWords::screenAudio();
    screenAudio.rationale = PermissionWords::screenAudioRationale();
    screenAudio.granted = ScreenRecordingPermission::isGranted();
    screenAudio.openSettings = &ScreenRecordingPermission::openSettings;
    screenAudio.request = &requestSystemAudioAccess;
    screenAudio.directPrompt = false;

    PermissionItem microphone;
    microphone.id = QStringLiteral("microphone");
    microphone.name = PermissionWords::microphone();
    microphone.rationale = PermissionWords::microphoneRationale();
    microphone.granted = MicrophonePermission::isGranted();
    microphone.openSettings = &MicrophonePermission::openSettings;
    // Asks while the answer is still open (never, on a desktop session); once
    // decided, the settings are where the user changes it.
    microphone.request = [] {
        if (MicrophonePermission::isUndetermined()) {
            MicrophonePermission::request();
            return true;
        }
        return MicrophonePermission::openSettings();
    };
    microphone.directPrompt = true;

    return {screenAudio, microphone};
}

} // namespace kr::ui
