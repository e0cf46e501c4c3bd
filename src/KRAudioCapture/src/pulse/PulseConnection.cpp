/*
 * Wraps a sound-server context and its threaded main loop, and turns the server's asynchronous
 * replies into blocking calls. connect starts the loop and waits until the context is ready; the
 * queries then issue an operation, sleep in waitLocked and return what their callback stored.
 * Shared state is guarded by the loop's lock, which a wait gives up while it sleeps so that the
 * loop thread can work. State changes wake the waiters, and a failed or ended context also runs
 * the onFailure_ callback.
 */
#include "PulseConnection.h"

namespace kr::pulse {

// A value of -1 leaves the choice to the server; tlength, prebuf and minreq matter only for
// playback. fragsize is in bytes: 20 ms is a fiftieth of a second, so kSampleRate * 4 / 50.
pa_buffer_attr recordAttributes(unsigned ms) {
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(kSampleRate * sizeof(float) * ms / 1000);
    return attr;
}

PulseError::PulseError(int code) : std::runtime_error(pa_strerror(code)), code_(code) {}

std::unique_ptr<PulseConnection> PulseConnection::connect(const char* role) {
    // Owned from the first line, so any throw below cleans up through the destructor, which copes
    // with a missing loop or context.
    std::unique_ptr<PulseConnection> c(new PulseConnection());
    c->loop_ = pa_threaded_mainloop_new();
    if (!c->loop_)
        throw PulseError(PA_ERR_INTERNAL);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kestrel Room");
    pa_proplist_sets(props, "kestrelroom.role", role);
    c->context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c->loop_), "Kestrel Room", props);
    pa_proplist_free(props);
    if (!c->context_)
        throw PulseError(PA_ERR_INTERNAL);
    pa_context_set_state_callback(c->context_, &PulseConnection::onContextState, c.get());

    // Taken before the loop starts, so the new thread cannot handle events until the wait below
    // releases the lock. On a throw it is released before c is destroyed.
    Lock lock(*c);
    if (pa_threaded_mainloop_start(c->loop_) < 0)
        throw PulseError(PA_ERR_INTERNAL);
    if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        throw PulseError(pa_context_errno(c->context_));
    // The state is checked before each wait, since a wake-up only says that something changed;
    // connecting passes through several states before it is ready.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->context_);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            throw PulseError(pa_context_errno(c->context_));
        pa_threaded_mainloop_wait(c->loop_);
    }
    return c;
}

PulseConnection::~PulseConnection() {
    if (!loop_)
        return;
    if (context_) {
        {
            Lock lock(*this);
            // Cleared before disconnecting, because the disconnect ends the context and would
            // otherwise run onFailure_ on an owner that may be going away.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    // Must run without the lock: stopping waits for the loop thread, which needs the lock to
    // finish.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseConnection::onContextState(pa_context* c, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    // Wakes connect and any other waiter on each state change. They continue only after this
    // callback returns and the loop thread lets go of the lock.
    pa_threaded_mainloop_signal(connection->loop_, 0);
    const pa_context_state_t state = pa_context_get_state(c);
    if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && connection->onFailure_)
        connection->onFailure_();
}

int PulseConnection::lastError() const {
    return pa_context_errno(context_);
}

bool PulseConnection::isAlive() const {
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseConnection::setOnFailure(std::function<void()> callback) {
    Lock lock(*this);
    onFailure_ = std::move(callback);
}

bool PulseConnection::waitLocked(pa_operation* op) {
    // A null operation means the request could not be issued. Accepting it lets callers pass the
    // result of a pa_context call straight in; otherwise this method takes over the reference and
    // releases it.
    if (!op)
        return false;
    // Completion itself wakes the wait, so the result callbacks handed to the server need not
    // signal.
    pa_operation_set_state_callback(
        op,
        [](pa_operation*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        loop_);
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop_);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(op, nullptr, nullptr);
    pa_operation_unref(op);
    return done;
}

ServerInfo PulseConnection::serverInfo() {
    std::optional<ServerInfo> result;
    Lock lock(*this);
    auto cb = [](pa_context*, const pa_server_info* info, void* out) {
        if (info) {
            *static_cast<std::optional<ServerInfo>*>(out) =
                ServerInfo{info->default_sink_name ? info->default_sink_name : "",
                           info->default_source_name ? info->default_source_name : "",
                           info->server_name ? info->server_name : ""};
        }
    };
    waitLocked(pa_context_get_server_info(context_, cb, &result));
    // An empty result is the sign of failure, whichever way the wait ended. If the context has no
    // error recorded, a terminated connection is reported, so the exception never carries code 0.
    if (!result)
        throw PulseError(lastError() ? lastError() : PA_ERR_CONNECTIONTERMINATED);
    return *result;
}

std::optional<SinkInfo> PulseConnection::sinkInfo(const std::string& name) {
    std::optional<SinkInfo> result;
    Lock lock(*this);
    auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* out) {
        if (eol == 0 && info) {
            *static_cast<std::optional<SinkInfo>*>(out) =
                SinkInfo{info->index, info->name,
                         info->monitor_source_name ? info->monitor_source_name : ""};
        }
    };
    // An unknown name is not an error: the callback gets no entry and the result stays empty. Only
    // a connection that is no longer ready throws.
    if (!waitLocked(pa_context_get_sink_info_by_name(context_, name.c_str(), cb, &result)) &&
        !isAlive())
        throw PulseError(lastError());
    return result;
}

std::optional<SourceInfo> PulseConnection::sourceInfo(const std::string& name) {
    std::optional<SourceInfo> result;
    Lock lock(*this);
    auto cb = [](pa_context*, const pa_source_info* info, int eol, void* out) {
        if (eol == 0 && info) {
            *static_cast<std::optional<SourceInfo>*>(out) = SourceInfo{
                info->index, info->name, info->sample_spec.channels, info->sample_spec.rate};
        }
    };
    // Same rule as in sinkInfo: empty for an unknown name, an exception for a lost connection.
    if (!waitLocked(pa_context_get_source_info_by_name(context_, name.c_str(), cb, &result)) &&
        !isAlive())
        throw PulseError(lastError());
    return result;
}

bool waitStreamReadyLocked(PulseConnection& connection, pa_stream* stream) {
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        // Sleeps until the loop is signalled, so the stream's state callback has to signal it;
        // onContextState does so only for changes of the context.
        pa_threaded_mainloop_wait(connection.loop());
    }
}

} // namespace kr::pulse
