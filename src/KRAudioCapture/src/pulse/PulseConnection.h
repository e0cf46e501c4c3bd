#pragma once

// A connection to the sound server (PulseAudio, or PipeWire through its
// PulseAudio service) with its own threaded main loop. Every live-capture
// component owns its connections; nothing here is shared between them.

#include "KRCore/ProcessingRate.h"

#include <functional>
#include <memory>
#include <optional>
#include <pulse/pulseaudio.h>
#include <stdexcept>
#include <string>

namespace kr::pulse {

// The sample format every capture stream asks of the server: the processing
// format itself. The server resamples and downmixes, so chunks need no further
// conversion on our side.
inline constexpr uint32_t kSampleRate = processingSampleRate;
inline pa_sample_spec processingSpec() {
    return pa_sample_spec{PA_SAMPLE_FLOAT32LE, kSampleRate, 1};
}
// Buffer attributes for a record stream delivering fragments of about `ms`.
pa_buffer_attr recordAttributes(unsigned ms);

// A failed sound-server call: the server's error number and its text.
class PulseError : public std::runtime_error {
public:
    explicit PulseError(int code);
    int code() const { return code_; }

private:
    int code_;
};

struct ServerInfo {
    std::string defaultSink;
    std::string defaultSource;
    // What the server calls itself: "pulseaudio", or PipeWire's service's
    // "PulseAudio (on PipeWire ...)".
    std::string name;

    // Whether an output nobody listens to renders far ahead of what is heard:
    // PulseAudio's outputs do (up to two seconds), PipeWire's graph renders
    // one period at a time.
    bool outputsRenderAhead() const { return name.find("PipeWire") == std::string::npos; }
};

struct SinkInfo {
    uint32_t index = PA_INVALID_INDEX;
    std::string name;
    std::string monitorSource;
};

struct SourceInfo {
    uint32_t index = PA_INVALID_INDEX;
    std::string name;
    uint8_t channels = 0;
    uint32_t rate = 0;
};

class PulseConnection {
public:
    // What `role` a client plays is published as the client property
    // "kestrelroom.role", so the server's client list tells our connections apart.
    // Throws PulseError when the server cannot be reached.
    static std::unique_ptr<PulseConnection> connect(const char* role);
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }
    int lastError() const;
    bool isAlive() const;

    // Called on the loop thread (lock held) when the connection fails or ends.
    void setOnFailure(std::function<void()> callback);

    // Blocking queries; call them without holding the lock and never on the loop
    // thread. They throw PulseError when the server does not answer.
    ServerInfo serverInfo();
    std::optional<SinkInfo> sinkInfo(const std::string& name);
    std::optional<SourceInfo> sourceInfo(const std::string& name);

    // Waits (lock held) until `op` is done; false when it was cancelled.
    bool waitLocked(pa_operation* op);

    class Lock {
    public:
        explicit Lock(const PulseConnection& c) : loop_(c.loop_) {
            pa_threaded_mainloop_lock(loop_);
        }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

private:
    PulseConnection() = default;
    static void onContextState(pa_context* c, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void()> onFailure_;
};

// Waits (lock held) until a stream is ready or failed; true when ready.
bool waitStreamReadyLocked(PulseConnection& connection, pa_stream* stream);

} // namespace kr::pulse
