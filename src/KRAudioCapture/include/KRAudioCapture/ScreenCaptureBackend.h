#pragma once

#include "KRAudioCapture/CaptureBackend.h"

#include <KRCore/SerialExecutor.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

struct pa_context;

namespace kr {

namespace pulse {
class PulseConnection;
class RecordStream;
} // namespace pulse

// System audio: everything the computer plays, recorded from the monitor of the
// sound server's default output (sink) in 16 kHz mono float. A recording that
// the server ends unasked (the output removed, the stream killed, the server
// gone) finishes the run's stream and is reported once as stopped(reason). So
// does a change of the default output: the user now hears another output, and
// the restart that follows records that one.
//
// A monitor that connects hears only what the output renders from then on,
// and an output with no listener renders far ahead of what is heard (up to two
// seconds), so a stream opened at the start misses the first words. A warm
// stream (warmUp()) is open before the start; the output then renders at the
// listener's latency, and the start records from that very moment.
class ScreenCaptureBackend final : public CaptureBackend {
public:
    ScreenCaptureBackend();
    ~ScreenCaptureBackend() override;

    // Fails with CaptureBackendError::noCaptureContent when the server has no
    // default output to listen to, or with pulse::PulseError from the server.
    QFuture<AudioChunkStream> start() override;
    QFuture<void> pause() override;
    QFuture<void> resume() override;
    QFuture<void> stop() override;
    // Opens the monitor stream while idle and keeps it until the next start
    // takes it over, or a stop or pause ends it.
    QFuture<void> warmUp() override;
    CaptureBackendEventStream events() override { return events_; }

private:
    struct StreamState {
        std::optional<AudioChunkStream> continuation;
        uint64_t activeStreamID = 0; // 0: no stream whose end is to be reported
        // The open stream is a warm one: no run takes its audio yet.
        bool warm = false;
    };

    void startStream();
    void releaseStream();
    void deliver(const float* samples, size_t count);
    void streamEndedUnasked(uint64_t streamID, const std::string& reason);
    void watchDefaultOutput(pulse::PulseConnection& connection);
    void checkDefaultOutput(const char* defaultSink);
    static void askDefaultOutput(pa_context* context, void* backend);

    std::mutex mutex_;
    StreamState state_; // shared with the sound server's loop thread
    std::unique_ptr<pulse::PulseConnection> connection_;
    std::unique_ptr<pulse::RecordStream> stream_;
    uint64_t lastStreamID_ = 0;
    // The output the current stream records and that stream's id; read on the
    // loop thread, written only while no loop thread runs or under its lock.
    std::string recordedOutput_;
    uint64_t recordedStreamID_ = 0;
    CaptureBackendEventStream events_;
    SerialExecutor executor_; // runs the operations one at a time, off the caller's thread
};

} // namespace kr
