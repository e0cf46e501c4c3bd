#pragma once

#include "KRAudioCapture/CaptureBackend.h"

namespace kr {

// A live backend that cannot run on this system (built without a sound-server
// client). It remembers what it stands for; start() fails with
// CaptureBackendError::unsupportedOSVersion and nothing else has any effect.
class UnavailableCaptureBackend final : public CaptureBackend {
public:
    enum class Kind { screenCapture, processTap, microphone };

    explicit UnavailableCaptureBackend(Kind kind, bool voiceIsolation = false)
        : kind_(kind), voiceIsolation_(voiceIsolation) {}

    Kind kind() const { return kind_; }
    bool voiceIsolation() const { return voiceIsolation_; }

    QFuture<AudioChunkStream> start() override;
    QFuture<void> pause() override;
    QFuture<void> resume() override;
    QFuture<void> stop() override;

private:
    Kind kind_;
    bool voiceIsolation_;
};

} // namespace kr
