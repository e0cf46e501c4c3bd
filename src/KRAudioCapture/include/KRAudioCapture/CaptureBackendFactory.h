#pragma once

#include "KRAudioCapture/CaptureBackend.h"

#include <memory>

namespace kr::CaptureBackendFactory {

// The live backend for a source. microphone: the microphone backend with the
// given voice-isolation flag (preferProcessTap ignored); system: as makeDefault
// (voiceIsolation ignored). Imports build their file backend directly.
std::unique_ptr<CaptureBackend> make(AudioSource source, bool preferProcessTap,
                                     bool voiceIsolation);

// The process-tap backend when it is preferred and the sound server supports
// it; otherwise the system-audio (monitor) backend.
std::unique_ptr<CaptureBackend> makeDefault(bool preferProcessTap);

} // namespace kr::CaptureBackendFactory
