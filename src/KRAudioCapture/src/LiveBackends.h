#pragma once

// The live backends, provided either by the sound-server client sources
// (src/pulse/) or, in a build without them, by src/unavailable/.

#include "KRAudioCapture/CaptureBackend.h"

#include <memory>

namespace kr::live {

std::unique_ptr<CaptureBackend> makeSystemAudioBackend();
std::unique_ptr<CaptureBackend> makeProcessTapBackend();
std::unique_ptr<CaptureBackend> makeMicrophoneBackend(bool voiceIsolation);
// Whether the running sound server can capture one application's output.
bool processTapSupported();

} // namespace kr::live
