#pragma once

#include "PulseConnection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kr::pulse {

// One record stream in the processing format. Its handlers run on the
// connection's loop thread with the loop lock held; they must not wait.
class RecordStream {
public:
    struct Handlers {
        // Samples as the server delivered them (16 kHz mono float).
        std::function<void(const float* samples, size_t count)> data;
        // The server ended the stream (killed, device gone, connection lost).
        std::function<void()> failed;
        // The server moved the stream to another device.
        std::function<void()> moved;
    };

    // Call with the loop lock held. Connects to `device` (the server's default
    // source when empty), waits until the stream runs, throws PulseError when it
    // cannot. `monitorOf`, when valid, limits a monitor source to that one
    // playback stream.
    static std::unique_ptr<RecordStream> open(PulseConnection& connection, const char* name,
                                              const std::string& device, unsigned fragmentMs,
                                              pa_stream_flags_t flags, Handlers handlers,
                                              uint32_t monitorOf = PA_INVALID_INDEX);
    // The same without waiting, for use on the loop thread: a stream that does not
    // come up reports it through `failed`.
    static std::unique_ptr<RecordStream> openNoWait(PulseConnection& connection, const char* name,
                                                    const std::string& device, unsigned fragmentMs,
                                                    pa_stream_flags_t flags, Handlers handlers,
                                                    uint32_t monitorOf = PA_INVALID_INDEX);
    bool isRunning() const;
    // Running or still connecting: not failed, not ended.
    bool isAlive() const;
    // Call with the loop lock held: no handler runs after this returns.
    ~RecordStream();

    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // Lock held; waits for the server's answer. False when it refused.
    bool setCorked(bool corked);
    // The device the stream records from now.
    std::string deviceName() const;

private:
    RecordStream(PulseConnection& c, Handlers h) : connection_(c), handlers_(std::move(h)) {}
    static void onRead(pa_stream* s, size_t bytes, void* self);
    static void onState(pa_stream* s, void* self);
    static void onMoved(pa_stream* s, void* self);

    PulseConnection& connection_;
    Handlers handlers_;
    pa_stream* stream_ = nullptr;
    bool connected_ = false;
    std::vector<float> silence_;
};

} // namespace kr::pulse
