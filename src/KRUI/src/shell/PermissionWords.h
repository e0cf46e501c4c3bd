#pragma once

#include <QString>

namespace kr::ui {

// The permission rows' names and reasons in the interface language, each
// looked up once per process.
struct PermissionWords {
    static const QString& screenAudio();
    static const QString& screenAudioRationale();
    static const QString& microphone();
    static const QString& microphoneRationale();
};

} // namespace kr::ui
