/*
 * Wraps one PulseAudio record stream and turns its C callbacks into calls to the handlers given at
 * opening. Opening creates the stream, hooks the static callbacks to the object's address and then
 * connects; the waiting variant only adds a wait for readiness on top. From then on the loop
 * thread pushes audio, state changes and moves through those callbacks. Destruction unhooks them
 * before it lets go of the stream.
 */
#include "PulseRecordStream.h"

namespace kr::pulse {

std::unique_ptr<RecordStream> RecordStream::open(PulseConnection& connection, const char* name,
                                                 const std::string& device, unsigned fragmentMs,
                                                 pa_stream_flags_t flags, Handlers handlers,
                                                 uint32_t monitorOf) {
    auto rs =
        openNoWait(connection, name, device, fragmentMs, flags, std::move(handlers), monitorOf);
    // A throw here destroys `rs`, which releases the half-open stream. A stream can end without
    // leaving an error on the connection, hence the fallback code. If it fails during the wait,
    // its `failed` handler runs as well.
    if (!waitStreamReadyLocked(connection, rs->stream_))
        throw PulseError(connection.lastError() ? connection.lastError() : PA_ERR_UNKNOWN);
    return rs;
}

bool RecordStream::isRunning() const {
    return pa_stream_get_state(stream_) == PA_STREAM_READY;
}

bool RecordStream::isAlive() const {
    return PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
}

std::unique_ptr<RecordStream> RecordStream::openNoWait(PulseConnection& connection,
                                                       const char* name, const std::string& device,
                                                       unsigned fragmentMs, pa_stream_flags_t flags,
                                                       Handlers handlers, uint32_t monitorOf) {
    // Owned from the start, so each throw below cleans up through the destructor. The heap address
    // stays the same when the pointer is moved, which the callbacks rely on.
    std::unique_ptr<RecordStream> rs(new RecordStream(connection, std::move(handlers)));
    const pa_sample_spec spec = processingSpec();
    rs->stream_ = pa_stream_new(connection.context(), name, &spec, nullptr);
    if (!rs->stream_)
        throw PulseError(connection.lastError());
    // Has to come before connecting; the library refuses it on a stream that is already
    // connecting.
    if (monitorOf != PA_INVALID_INDEX && pa_stream_set_monitor_stream(rs->stream_, monitorOf) < 0)
        throw PulseError(connection.lastError());
    // Hooked before the connect so that no state change is missed.
    pa_stream_set_state_callback(rs->stream_, &RecordStream::onState, rs.get());
    pa_stream_set_read_callback(rs->stream_, &RecordStream::onRead, rs.get());
    pa_stream_set_moved_callback(rs->stream_, &RecordStream::onMoved, rs.get());
    const pa_buffer_attr attr = recordAttributes(fragmentMs);
    // A null device leaves the choice of source to the server. The added flag has the server fit
    // the source's latency to the requested fragment size.
    if (pa_stream_connect_record(rs->stream_, device.empty() ? nullptr : device.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(flags | PA_STREAM_ADJUST_LATENCY)) <
        0)
        throw PulseError(connection.lastError());
    rs->connected_ = true;
    return rs;
}

RecordStream::~RecordStream() {
    if (!stream_)
        return;
    // Unhooked first: disconnecting leads to a terminated state, which would otherwise reach
    // onState with a dying object and be reported as a failure.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_moved_callback(stream_, nullptr, nullptr);
    if (connected_ && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
        pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

bool RecordStream::setCorked(bool corked) {
    if (pa_stream_get_state(stream_) != PA_STREAM_READY)
        return false;
    int ok = 0;
    // Writes to a local of this call, so the wait must last until the operation is over. `ok`
    // starts at 0, so an operation that ends without an answer counts as refused.
    auto cb = [](pa_stream*, int success, void* out) { *static_cast<int*>(out) = success; };
    return connection_.waitLocked(pa_stream_cork(stream_, corked ? 1 : 0, cb, &ok)) && ok;
}

std::string RecordStream::deviceName() const {
    const char* device = pa_stream_get_device_name(stream_);
    return device ? device : "";
}

void RecordStream::onRead(pa_stream* s, size_t, void* self) {
    auto* rs = static_cast<RecordStream*>(self);
    // One callback may stand for several fragments, so the buffer is drained here.
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means the buffer is empty and there is nothing to drop. Null data with a size
        // is a hole, which must be dropped like audio.
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            return;
        if (rs->handlers_.data) {
            if (data) {
                // Bytes become samples: 3200 bytes are 800 floats, or 50 ms at 16 kHz mono.
                rs->handlers_.data(static_cast<const float*>(data), bytes / sizeof(float));
            } else {
                // A hole stands for time in which the device produced nothing
                // (a monitor of an output that plays nothing sends its silence
                // this way); it becomes silence, so the recording keeps time.
                rs->silence_.assign(bytes / sizeof(float), 0.f);
                rs->handlers_.data(rs->silence_.data(), rs->silence_.size());
            }
        }
        // Ends the life of `data`, so a handler must have copied what it keeps. Without the drop,
        // the next peek would return the same fragment again.
        pa_stream_drop(s);
    }
}

void RecordStream::onState(pa_stream* s, void* self) {
    auto* rs = static_cast<RecordStream*>(self);
    // Wakes a thread waiting for the stream to come up. The 0 means the loop does not pause until
    // that thread acknowledges.
    pa_threaded_mainloop_signal(rs->connection_.loop(), 0);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && rs->handlers_.failed)
        rs->handlers_.failed();
}

void RecordStream::onMoved(pa_stream*, void* self) {
    auto* rs = static_cast<RecordStream*>(self);
    if (rs->handlers_.moved)
        rs->handlers_.moved();
}

} // namespace kr::pulse
