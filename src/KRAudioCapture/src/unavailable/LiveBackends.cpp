// Built only when no sound-server client sources are present: every live
// source is reported as unavailable on this system.
#include "../LiveBackends.h"

#include "KRAudioCapture/UnavailableCaptureBackend.h"

namespace kr::live {

std::unique_ptr<CaptureBackend> makeSystemAudioBackend() {
    return std::make_unique<UnavailableCaptureBackend>(
        UnavailableCaptureBackend::Kind::screenCapture);
}

std::unique_ptr<CaptureBackend> makeProcessTapBackend() {
    return std::make_unique<UnavailableCaptureBackend>(UnavailableCaptureBackend::Kind::processTap);
}

std::unique_ptr<CaptureBackend> makeMicrophoneBackend(bool voiceIsolation) {
    return std::make_unique<UnavailableCaptureBackend>(UnavailableCaptureBackend::Kind::microphone,
                                                       voiceIsolation);
}

bool processTapSupported() {
    return true;
}

} // namespace kr::live
