/*
 * Converts capture enums to and from text, names backend errors, and gives backends default events
 * and warm-up.
 */
#include "KRAudioCapture/CaptureTypes.h"

#include "KRAudioCapture/CaptureBackend.h"

#include <KRCore/Futures.h>

namespace kr {

QString rawValue(AudioSource source) {
    switch (source) {
    case AudioSource::system:
        return QStringLiteral("system");
    case AudioSource::microphone:
        return QStringLiteral("microphone");
    }
    return {};
}

std::optional<AudioSource> audioSourceFromRawValue(QStringView raw) {
    for (AudioSource s : allAudioSources) {
        // Comparing against rawValue keeps both directions in step. The match is exact and
        // case-sensitive: "system" is found, "System" gives nullopt.
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

QString rawValue(CaptureState state) {
    switch (state) {
    case CaptureState::idle:
        return QStringLiteral("idle");
    case CaptureState::running:
        return QStringLiteral("running");
    case CaptureState::paused:
        return QStringLiteral("paused");
    }
    return {};
}

std::optional<CaptureState> captureStateFromRawValue(QStringView raw) {
    // The states are listed by hand, so a new one must be added here too or its text will not be
    // read back.
    for (CaptureState s : {CaptureState::idle, CaptureState::running, CaptureState::paused}) {
        if (raw == rawValue(s))
            return s;
    }
    return std::nullopt;
}

// Returns string literals, so the pointer stays valid after the error object is gone.
const char* CaptureBackendError::what() const noexcept {
    switch (code_) {
    case Code::tapCreationFailed:
        return "tapCreationFailed";
    case Code::tapFormatUnavailable:
        return "tapFormatUnavailable";
    case Code::aggregateDeviceCreationFailed:
        return "aggregateDeviceCreationFailed";
    case Code::ioProcCreationFailed:
        return "ioProcCreationFailed";
    case Code::deviceStartFailed:
        return "deviceStartFailed";
    case Code::noCaptureContent:
        return "noCaptureContent";
    case Code::unsupportedOSVersion:
        return "unsupportedOSVersion";
    }
    return "CaptureBackendError";
}

CaptureBackend::~CaptureBackend() = default;

// The default stream is already finished, so the controller's event watch ends at once instead of
// waiting for events that never come.
CaptureBackendEventStream CaptureBackend::events() {
    CaptureBackendEventStream ended;
    ended.finish();
    return ended;
}

QFuture<void> CaptureBackend::warmUp() {
    return readyFuture();
}

} // namespace kr
