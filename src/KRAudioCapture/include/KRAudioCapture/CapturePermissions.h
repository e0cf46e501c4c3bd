#pragma once

#include <QStringList>

namespace kr {

// Whether capture may run. Linux desktops give the user's session access to the
// sound server without asking, so access is granted when the server answers and
// the needed device exists, and denied otherwise; nothing is ever pending a
// prompt. Every answer is read fresh from the server; callable from any thread.
enum class CapturePermissionStatus { notDetermined, restricted, denied, authorized };

// The part of the sound settings to bring up, where the program can be told.
enum class SoundSettingsPage { any, input };

// The desktop's sound settings program that is installed (pavucontrol, the
// GNOME or KDE sound settings, ...), as program and arguments; empty when none
// is.
QStringList soundSettingsCommand(SoundSettingsPage page = SoundSettingsPage::any);

// The microphone: the server's default input.
struct MicrophonePermission {
    static CapturePermissionStatus status();
    static bool isGranted() { return status() == CapturePermissionStatus::authorized; }
    static bool isUndetermined() { return status() == CapturePermissionStatus::notDetermined; }
    // There is nothing to ask for; returns at once. The caller checks again later.
    static void request() {}
    // Opens the sound settings, on their input devices where the program can
    // be told, for the user to pick, enable or adjust an input. False when no
    // settings program could be started.
    static bool openSettings();
};

// System audio: the monitor of the server's default output.
struct ScreenRecordingPermission {
    static bool isGranted();
    // Nothing to ask for: answers whether access is there.
    static bool request() { return isGranted(); }
    static bool openSettings();
};

} // namespace kr
