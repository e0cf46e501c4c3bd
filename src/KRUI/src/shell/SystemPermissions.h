#pragma once

#include "shell/PermissionItem.h"

#include <vector>

namespace kr::ui {

// The application's two permission rows, read from the sound server now:
// system audio ("screen-audio": the default output can be recorded), then the
// microphone ("microphone": the default input exists). Nothing on this platform
// asks the user, so a request only looks again; the way to fix a missing
// device is the desktop's sound settings. Callable from any thread; each call
// asks the sound server, so it is meant for the moments the rows are re-read,
// not for every paint.
std::vector<PermissionItem> systemPermissions();

// The fallback request: looks again whether system audio can be recorded.
bool requestSystemAudioAccess();

} // namespace kr::ui
