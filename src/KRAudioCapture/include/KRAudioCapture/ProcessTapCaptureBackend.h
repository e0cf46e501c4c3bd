#pragma once

#include "KRAudioCapture/CaptureBackend.h"

#include <KRCore/SerialExecutor.h>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pa_time_event;

namespace kr {

namespace pulse {
class PulseConnection;
class RecordStream;
} // namespace pulse

// System audio gathered application by application: every playback stream
// (sink input) of the sound server is recorded through its own monitor stream,
// new ones are followed as they appear, and all of them are mixed into one
// 16 kHz mono stream paced by the clock, so silence is delivered while nothing
// plays. Start failures carry the server's error number:
//   tapCreationFailed              the server cannot be reached
//   tapFormatUnavailable           the server does not describe itself
//   aggregateDeviceCreationFailed  the server refuses to report new playback
//   ioProcCreationFailed           the mixing clock cannot be set up (status 0)
//   deviceStartFailed              the playback streams cannot be listed
// A resume that cannot continue is reported as stopped(reason).
class ProcessTapCaptureBackend final : public CaptureBackend {
public:
    ProcessTapCaptureBackend();
    ~ProcessTapCaptureBackend() override;

    QFuture<AudioChunkStream> start() override;
    QFuture<void> pause() override;
    QFuture<void> resume() override;
    QFuture<void> stop() override;
    CaptureBackendEventStream events() override { return events_; }

    // Delay between the clock and the mix, so that every application's fragment
    // of a moment has arrived before that moment is mixed.
    static constexpr int64_t kMixDelaySamples = 3200;

private:
    struct Tap {
        std::unique_ptr<pulse::RecordStream> stream;
        std::vector<float> pending;
        bool dead = false;
    };

    void makeTapStream();
    void teardown();
    void followSinkInput(uint32_t sinkInput, uint32_t sink);
    void mixDue();
    void scheduleMix();
    void restartClock();

    // Everything below is touched by the capture operations only while holding
    // the loop lock of `connection_`, and by the loop thread (which holds it).
    std::unique_ptr<pulse::PulseConnection> connection_;
    std::map<uint32_t, Tap> taps_;
    std::optional<AudioChunkStream> continuation_;
    pa_time_event* timer_ = nullptr;
    uint64_t clockStart_ = 0; // microseconds of the server library's monotonic clock
    int64_t emitted_ = 0;
    bool paused_ = false;

    CaptureBackendEventStream events_;
    // Runs the operations one at a time, off the caller's thread.
    SerialExecutor executor_{QStringLiteral("capture.processTap")};
};

} // namespace kr
