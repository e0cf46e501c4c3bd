#include "KRAudioCapture/ScreenCaptureBackend.h"

#include "PulseConnection.h"
#include "PulseRecordStream.h"

namespace kr {

namespace {
// Fragments of 50 ms keep the latency of a chunk low at 20 wake-ups a second.
constexpr unsigned kScreenFragmentMs = 50;
} // namespace

ScreenCaptureBackend::ScreenCaptureBackend() = default;

ScreenCaptureBackend::~ScreenCaptureBackend() {
    executor_.waitForIdle();
    releaseStream();
}

void ScreenCaptureBackend::deliver(const float* samples, size_t count) {
    if (count == 0)
        return;
    std::optional<AudioChunkStream> continuation;
    {
        std::lock_guard lock(mutex_);
        continuation = state_.continuation;
    }
    if (continuation)
        continuation->yield(AudioChunk(std::vector<float>(samples, samples + count)));
}

void ScreenCaptureBackend::streamEndedUnasked(uint64_t streamID, const std::string& reason) {
    std::optional<AudioChunkStream> continuation;
    {
        std::lock_guard lock(mutex_);
        if (state_.activeStreamID != streamID)
            return;
        continuation = std::exchange(state_.continuation, std::nullopt);
        state_.activeStreamID = 0;
        // A warm stream that ends is no run's end: the next start opens a
        // stream of its own.
        if (std::exchange(state_.warm, false))
            return;
    }
    if (continuation)
        continuation->finish();
    events_.yield(CaptureBackendEvent::stopped(reason));
}

// Lock held. A monitor stream on `output`, whose audio is the run's while
// `output` is the recorded one; when it ends unasked while recorded, the run
// ends with it. Waits until it runs (or throws) when asked to.
std::unique_ptr<pulse::RecordStream>
ScreenCaptureBackend::openMonitor(pulse::PulseConnection& connection, const std::string& output,
                                  const std::string& monitor, uint64_t id, bool wait) {
    pulse::PulseConnection* c = &connection;
    pulse::RecordStream::Handlers handlers;
    handlers.data = [this, output](const float* s, size_t n) {
        if (output == recordedOutput_)
            deliver(s, n);
    };
    // An output listened to beside the recorded one that ends (removed) is
    // no longer listened to; its entry stays until it is replaced or released.
    handlers.failed = [this, id, output, c] {
        if (output == recordedOutput_)
            streamEndedUnasked(id, std::string("system audio stream ended: ") +
                                       pa_strerror(c->lastError()));
    };
    // Not moved with the default output: when the output goes away the stream
    // ends, and the restart that follows picks the new default.
    return wait ? pulse::RecordStream::open(connection, "System audio", monitor, kScreenFragmentMs,
                                            PA_STREAM_DONT_MOVE, std::move(handlers))
                : pulse::RecordStream::openNoWait(connection, "System audio", monitor,
                                                  kScreenFragmentMs, PA_STREAM_DONT_MOVE,
                                                  std::move(handlers));
}

void ScreenCaptureBackend::startStream() {
    auto connection = pulse::PulseConnection::connect("system-audio");
    const pulse::ServerInfo server = connection->serverInfo();
    if (server.defaultSink.empty())
        throw CaptureBackendError::noCaptureContent();
    const auto sink = connection->sinkInfo(server.defaultSink);
    if (!sink || sink->monitorSource.empty())
        throw CaptureBackendError::noCaptureContent();

    const uint64_t id = ++lastStreamID_;
    pulse::PulseConnection* c = connection.get();
    connection->setOnFailure([this, id, c] {
        streamEndedUnasked(id, std::string("connection to the sound server lost: ") +
                                   pa_strerror(c->lastError()));
    });
    pulse::PulseConnection::Lock lock(*connection);
    // Set before the stream opens: its first audio is compared with them.
    recordedOutput_ = server.defaultSink;
    recordedStreamID_ = id;
    outputsRenderAhead_ = server.outputsRenderAhead();
    listensToEveryOutput_ = false;
    monitors_.clear();
    monitors_[server.defaultSink] =
        openMonitor(*connection, server.defaultSink, sink->monitorSource, id, true);
    watchDefaultOutput(*connection);
    // Set while the loop lock is still held: no end of this stream can be seen
    // before it, and none that happened while it was being set up counts.
    {
        std::lock_guard stateLock(mutex_);
        state_.activeStreamID = id;
    }
    connection_ = std::move(connection);
}

// Takes the loop lock. Where outputs render ahead, a run listens to every
// output there is, and to each that appears (watchDefaultOutput), so that the
// next default one is already at live pace when the user chooses it.
void ScreenCaptureBackend::listenToEveryOutput() {
    if (!connection_)
        return;
    pulse::PulseConnection::Lock lock(*connection_);
    if (!outputsRenderAhead_ || listensToEveryOutput_)
        return;
    listensToEveryOutput_ = true;
    pa_operation* op = pa_context_get_sink_info_list(
        connection_->context(),
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            if (eol == 0 && info)
                static_cast<ScreenCaptureBackend*>(self)->listenTo(info->name,
                                                                   info->monitor_source_name);
        },
        this);
    if (op)
        pa_operation_unref(op);
}

// On the loop thread.
void ScreenCaptureBackend::listenTo(const char* output, const char* monitor) {
    if (!listensToEveryOutput_ || !connection_ || !output || !monitor || !*monitor ||
        output == recordedOutput_)
        return;
    std::unique_ptr<pulse::RecordStream>& held = monitors_[output];
    if (held && held->isAlive())
        return;
    try {
        held = openMonitor(*connection_, output, monitor, recordedStreamID_, false);
    } catch (const pulse::PulseError&) {
        // That output is not kept at live pace; choosing it restarts the run.
        held.reset();
    }
}

// Asks the server which output is the default, for checkDefaultOutput.
void ScreenCaptureBackend::askDefaultOutput(pa_context* context, void* backend) {
    pa_operation* op = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* self) {
            if (info)
                static_cast<ScreenCaptureBackend*>(self)->checkDefaultOutput(
                    info->default_sink_name);
        },
        backend);
    if (op)
        pa_operation_unref(op);
}

// Lock held. The server announces a new default output as a change of the
// server; a sink event may be one too (the default removed, or a sink that was
// chosen before it existed appearing). Each is answered by asking the server
// which output is the default now. A new output is listened to as well while
// a run listens to every output.
void ScreenCaptureBackend::watchDefaultOutput(pulse::PulseConnection& connection) {
    pa_context* context = connection.context();
    pa_context_set_subscribe_callback(
        context,
        [](pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self) {
            auto* backend = static_cast<ScreenCaptureBackend*>(self);
            if (backend->listensToEveryOutput_ &&
                (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK &&
                (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW) {
                pa_operation* op = pa_context_get_sink_info_by_index(
                    c, index,
                    [](pa_context*, const pa_sink_info* info, int eol, void* that) {
                        if (eol == 0 && info)
                            static_cast<ScreenCaptureBackend*>(that)->listenTo(
                                info->name, info->monitor_source_name);
                    },
                    self);
                if (op)
                    pa_operation_unref(op);
            }
            askDefaultOutput(c, self);
        },
        this);
    pa_operation* op =
        pa_context_subscribe(context,
                             static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                 PA_SUBSCRIPTION_MASK_SINK),
                             nullptr, nullptr);
    if (op)
        pa_operation_unref(op);
    // A change made between the query above and the subscription is caught by
    // asking once more now.
    askDefaultOutput(context, this);
}

// On the loop thread.
void ScreenCaptureBackend::checkDefaultOutput(const char* defaultSink) {
    const std::string now = defaultSink ? defaultSink : "";
    // No default at all, or only a placeholder for one (PipeWire's service
    // names "@DEFAULT_SINK@" while the default output is being replaced), is
    // left to the stream's own end: the restart could find nothing to record.
    if (recordedOutput_.empty() || now.empty() || now.front() == '@' || now == recordedOutput_)
        return;
    // The new output at live pace: the run goes on with its audio from this
    // moment, and the old output is listened to like any other. The server
    // answers in order, so the end of a stream whose output was removed has
    // been seen before this answer: a removed output ends the run (the
    // restart records the new default), as does a change to an output not
    // listened to yet.
    const auto recorded = monitors_.find(recordedOutput_);
    const auto next = monitors_.find(now);
    if (listensToEveryOutput_ && recorded != monitors_.end() && recorded->second &&
        recorded->second->isRunning() && next != monitors_.end() && next->second &&
        next->second->isRunning()) {
        recordedOutput_ = now;
        return;
    }
    streamEndedUnasked(recordedStreamID_, "the default output changed to " + now);
}

void ScreenCaptureBackend::releaseStream() {
    if (connection_) {
        pulse::PulseConnection::Lock lock(*connection_);
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
        monitors_.clear();
        listensToEveryOutput_ = false;
        recordedOutput_.clear();
    }
    connection_.reset();
}

QFuture<void> ScreenCaptureBackend::warmUp() {
    return executor_.run([this] {
        {
            std::lock_guard lock(mutex_);
            if (state_.continuation || state_.warm)
                return;
            state_.warm = true;
        }
        releaseStream();
        try {
            startStream();
        } catch (const std::exception&) {
            // Nothing to listen to now: the start opens the stream itself.
            releaseStream();
            std::lock_guard lock(mutex_);
            state_.activeStreamID = 0;
            state_.warm = false;
        }
    });
}

QFuture<AudioChunkStream> ScreenCaptureBackend::start() {
    return executor_.run([this] {
        AudioChunkStream stream;
        bool tookWarmStream = false;
        {
            // A warm stream still open becomes the run's: its next audio is
            // the first of the recording.
            std::lock_guard lock(mutex_);
            tookWarmStream = state_.warm && state_.activeStreamID != 0 && !state_.continuation;
            if (tookWarmStream)
                state_.continuation = stream;
            state_.warm = false;
        }
        if (tookWarmStream) {
            listenToEveryOutput();
            return stream;
        }
        std::optional<AudioChunkStream> previous;
        {
            std::lock_guard lock(mutex_);
            previous = std::exchange(state_.continuation, stream);
            state_.activeStreamID = 0;
        }
        // A run still open when a new one starts is ended first, so its consumer
        // never waits for chunks that cannot come any more.
        releaseStream();
        if (previous)
            previous->finish();
        try {
            startStream();
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                state_.continuation.reset();
            }
            stream.finish();
            throw;
        }
        listenToEveryOutput();
        return stream;
    });
}

QFuture<void> ScreenCaptureBackend::pause() {
    return executor_.run([this] {
        {
            std::lock_guard lock(mutex_);
            state_.activeStreamID = 0;
            state_.warm = false;
        }
        releaseStream();
    });
}

QFuture<void> ScreenCaptureBackend::resume() {
    return executor_.run([this] {
        try {
            startStream();
        } catch (const std::exception& e) {
            releaseStream();
            events_.yield(CaptureBackendEvent::stopped(
                std::string("system audio did not start again: ") + e.what()));
            return;
        }
        listenToEveryOutput();
    });
}

QFuture<void> ScreenCaptureBackend::stop() {
    return executor_.run([this] {
        std::optional<AudioChunkStream> continuation;
        {
            std::lock_guard lock(mutex_);
            continuation = std::exchange(state_.continuation, std::nullopt);
            state_.activeStreamID = 0;
            state_.warm = false;
        }
        releaseStream();
        if (continuation)
            continuation->finish();
    });
}

} // namespace kr
