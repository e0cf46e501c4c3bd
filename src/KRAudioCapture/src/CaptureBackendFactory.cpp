/*
 * Picks the live backend: the microphone gets its own, and any other source goes through
 * makeDefault, which chooses between two system audio backends.
 */
#include "KRAudioCapture/CaptureBackendFactory.h"

#include "LiveBackends.h"

namespace kr::CaptureBackendFactory {

std::unique_ptr<CaptureBackend> make(AudioSource source, bool preferProcessTap,
                                     bool voiceIsolation) {
    switch (source) {
    case AudioSource::microphone:
        return live::makeMicrophoneBackend(voiceIsolation);
    case AudioSource::system:
        break;
    }
    return makeDefault(preferProcessTap);
}

std::unique_ptr<CaptureBackend> makeDefault(bool preferProcessTap) {
    // The preference alone is not enough: without process tap support the system audio backend is
    // used.
    if (preferProcessTap && live::processTapSupported())
        return live::makeProcessTapBackend();
    return live::makeSystemAudioBackend();
}

} // namespace kr::CaptureBackendFactory
