#pragma once

#include "KRAudioCapture/CaptureBackend.h"

#include <KRCore/SerialExecutor.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kr {

namespace pulse {
class PulseConnection;
class RecordStream;
class VoiceProcessor;
} // namespace pulse

// The default input (the microphone), recorded through the sound server in
// 16 kHz mono float. With voice isolation each start runs the voice processing
// (high-pass filter, noise suppression, automatic gain) on the captured audio.
// A change of the default input, or a stream the server moved or ended, is a
// configuration change: it is reported as stopped("audio engine configuration
// changed") so that the controller restarts the backend on the new input.
class MicrophoneCaptureBackend final : public CaptureBackend {
public:
    explicit MicrophoneCaptureBackend(bool voiceIsolation);
    ~MicrophoneCaptureBackend() override;

    // Fails with pulse::PulseError, unchanged, when the server cannot record.
    QFuture<AudioChunkStream> start() override;
    QFuture<void> pause() override;
    QFuture<void> resume() override;
    QFuture<void> stop() override;
    CaptureBackendEventStream events() override { return events_; }

    bool voiceIsolation() const { return voiceIsolation_; }
    // Whether the last start that asked for voice processing got it.
    bool voiceProcessingActive() const { return voiceProcessingActive_.load(); }

private:
    struct MicState {
        std::optional<AudioChunkStream> continuation;
        bool stopping = false; // paused, stopped, or a change already reported
    };

    void enableVoiceProcessing();
    void deliver(const float* samples, size_t count);
    void configurationChanged();
    void releaseStream();

    const bool voiceIsolation_;
    std::atomic<bool> voiceProcessingActive_{false};
    std::mutex mutex_;
    MicState state_; // shared with the sound server's loop thread
    std::unique_ptr<pulse::PulseConnection> connection_;
    std::unique_ptr<pulse::RecordStream> stream_;
    std::unique_ptr<pulse::VoiceProcessor> processor_; // used on the loop thread only
    std::string inputAtStart_; // the default input when the stream was opened
    CaptureBackendEventStream events_;
    // Runs the operations one at a time, off the caller's thread.
    SerialExecutor executor_{QStringLiteral("capture.microphone")};
};

} // namespace kr
