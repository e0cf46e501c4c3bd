#pragma once

#include "KRAudioCapture/CaptureBackend.h"

#include <KRCore/SerialExecutor.h>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct pa_context;

namespace kr {

namespace pulse {
class PulseConnection;
class RecordStream;
} // namespace pulse

// System audio: everything the computer plays, recorded from the monitor of the
// sound server's default output (sink) in 16 kHz mono float. A recording that
// the server ends unasked (the output removed, the stream killed, the server
// gone) finishes the run's stream and is reported once as stopped(reason).
//
// A monitor that connects hears only what the output renders from then on,
// and an output with no listener renders far ahead of what is heard (up to two
// seconds on PulseAudio), so a stream opened at the start misses the first
// words. A warm stream (warmUp()) is open before the start; the output then
// renders at the listener's latency, and the start records from that very
// moment.
//
// The user may choose another output mid-run. On a server whose outputs render
// ahead, a run keeps every output at that pace with a listener of its own, so
// that the one chosen next is heard from the moment of the change: the run's
// stream goes on with the new output's audio, without a restart. Elsewhere (or
// when the new output's listener is not running yet) the change ends the run's
// stream like an unrequested end, and the restart that follows records the
// output the user now hears.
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
    std::unique_ptr<pulse::RecordStream> openMonitor(pulse::PulseConnection& connection,
                                                     const std::string& output,
                                                     const std::string& monitor, uint64_t id,
                                                     bool wait);
    void watchDefaultOutput(pulse::PulseConnection& connection);
    void checkDefaultOutput(const char* defaultSink);
    void listenToEveryOutput();
    void listenTo(const char* output, const char* monitor);
    static void askDefaultOutput(pa_context* context, void* backend);

    std::mutex mutex_;
    StreamState state_; // shared with the sound server's loop thread
    std::unique_ptr<pulse::PulseConnection> connection_;
    uint64_t lastStreamID_ = 0;
    // Read on the loop thread, written only while no loop thread runs or under
    // its lock. A monitor stream on each output listened to, by the output's
    // name: the recorded one, and while a run keeps every output at live pace,
    // the others.
    std::map<std::string, std::unique_ptr<pulse::RecordStream>> monitors_;
    // The output whose audio is the run's, and the id of the stream of the run.
    std::string recordedOutput_;
    uint64_t recordedStreamID_ = 0;
    // The server's outputs render ahead (its name, at the start of the stream).
    bool outputsRenderAhead_ = false;
    // A run records and keeps every output at live pace (never a warm stream).
    bool listensToEveryOutput_ = false;
    CaptureBackendEventStream events_;
    // Runs the operations one at a time, off the caller's thread.
    SerialExecutor executor_{QStringLiteral("capture.screen")};
};

} // namespace kr
