/*
 * Records the sound server's default input and hands it out as a stream of float chunks, reporting
 * when that input changes or fails. The control methods run as tasks on executor_, while samples
 * and change notices arrive on the connection's loop thread. Both sides meet in state_, guarded by
 * mutex_: its continuation says where chunks go, and its stopping flag holds back reports. A run
 * is set up by start, can be corked and uncorked by pause and resume, and is dismantled by
 * releaseStream.
 */
#include "KRAudioCapture/MicrophoneCaptureBackend.h"

#include "PulseConnection.h"
#include "PulseRecordStream.h"
#include "PulseVoiceProcessor.h"

namespace kr {

namespace {
// About the length of a 4096-frame buffer of a 48 kHz device.
constexpr unsigned kMicrophoneFragmentMs = 80;
const char* const kConfigurationChanged = "audio engine configuration changed";
} // namespace

MicrophoneCaptureBackend::MicrophoneCaptureBackend(bool voiceIsolation)
    : voiceIsolation_(voiceIsolation) {}

MicrophoneCaptureBackend::~MicrophoneCaptureBackend() {
    // Tasks capture this and use the stream, so they must have finished before it is released.
    executor_.waitForIdle();
    releaseStream();
}

void MicrophoneCaptureBackend::enableVoiceProcessing() {
    // A null processor is accepted: voiceProcessingActive_ then stays false and deliver passes the
    // samples on unprocessed.
    processor_ = pulse::VoiceProcessor::create();
    voiceProcessingActive_ = processor_ != nullptr;
}

void MicrophoneCaptureBackend::deliver(const float* samples, size_t count) {
    std::vector<float> out;
    if (processor_)
        out = processor_->process(samples, count);
    else
        out.assign(samples, samples + count);
    // The processor may give nothing back for a call; no empty chunk is sent then.
    if (out.empty())
        return;
    // The handle is copied under the mutex and used after it is released, so yielding never runs
    // with mutex_ held.
    std::optional<AudioChunkStream> continuation;
    {
        std::lock_guard lock(mutex_);
        continuation = state_.continuation;
    }
    if (continuation)
        continuation->yield(AudioChunk(std::move(out)));
}

// One event can arrive by several routes: a failed stream, a moved stream, a lost connection or a
// new default input. The first caller sets stopping and reports; later ones find it set and
// return.
void MicrophoneCaptureBackend::configurationChanged() {
    {
        std::lock_guard lock(mutex_);
        if (state_.stopping)
            return;
        // One report per run: the restart it causes opens a fresh stream anyway.
        state_.stopping = true;
    }
    events_.yield(CaptureBackendEvent::stopped(std::string(kConfigurationChanged)));
}

void MicrophoneCaptureBackend::releaseStream() {
    if (!connection_)
        return;
    {
        // Callbacks run with this lock held, so none is in progress while the subscription and the
        // stream go away. The connection itself is reset after the lock is released, because its
        // destructor takes the lock again and stops the loop.
        pulse::PulseConnection::Lock lock(*connection_);
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
        stream_.reset();
    }
    connection_.reset();
}

QFuture<AudioChunkStream> MicrophoneCaptureBackend::start() {
    return executor_.run([this] {
        AudioChunkStream stream;
        std::optional<AudioChunkStream> previous;
        {
            std::lock_guard lock(mutex_);
            // The old stream is set aside here but finished only after releaseStream, when nothing
            // can deliver to it any more.
            previous = std::exchange(state_.continuation, stream);
            state_.stopping = true; // no report until the new stream runs
        }
        // A run still open when a new one starts is ended first, so its consumer
        // never waits for chunks that cannot come any more.
        releaseStream();
        if (previous)
            previous->finish();
        try {
            auto connection = pulse::PulseConnection::connect("microphone");
            // The baseline for the subscription callback below. It is read before the lock is
            // taken because serverInfo is a blocking query that locks for itself.
            inputAtStart_ = connection->serverInfo().defaultSource;
            processor_.reset();
            if (voiceIsolation_)
                enableVoiceProcessing();

            connection->setOnFailure([this] { configurationChanged(); });
            pulse::PulseConnection::Lock lock(*connection);
            pulse::RecordStream::Handlers handlers;
            handlers.data = [this](const float* s, size_t n) { deliver(s, n); };
            handlers.failed = [this] { configurationChanged(); };
            handlers.moved = [this] { configurationChanged(); };
            // Opened on the server's default input, whatever it is called now.
            stream_ =
                pulse::RecordStream::open(*connection, "Microphone", {}, kMicrophoneFragmentMs,
                                          PA_STREAM_NOFLAGS, std::move(handlers));
            pa_context* context = connection->context();
            // Server events do not say what changed, so the current default input is fetched and
            // compared by name. If the run began on "a", an event that leaves "a" in place is
            // ignored, while a switch to "b" is reported.
            pa_context_set_subscribe_callback(
                context,
                [](pa_context* c, pa_subscription_event_type_t, uint32_t, void* self) {
                    // Any change of the server may be a new default input; ask.
                    pa_operation* op = pa_context_get_server_info(
                        c,
                        [](pa_context*, const pa_server_info* info, void* self) {
                            auto* backend = static_cast<MicrophoneCaptureBackend*>(self);
                            const std::string now =
                                info && info->default_source_name ? info->default_source_name : "";
                            if (info && now != backend->inputAtStart_)
                                backend->configurationChanged();
                        },
                        self);
                    if (op)
                        pa_operation_unref(op);
                },
                this);
            pa_operation* op =
                pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
            if (op)
                pa_operation_unref(op);
            {
                std::lock_guard stateLock(mutex_);
                // Reports are let through only once the stream and the subscription are set up; an
                // error before that reaches the caller as the exception.
                state_.stopping = false;
            }
            // The Lock holds the loop pointer, not this unique_ptr, so ownership can move while it
            // is held.
            connection_ = std::move(connection);
        } catch (...) {
            releaseStream();
            {
                std::lock_guard lock(mutex_);
                state_.continuation.reset();
                state_.stopping = false;
            }
            stream.finish();
            throw;
        }
        return stream;
    });
}

QFuture<void> MicrophoneCaptureBackend::pause() {
    return executor_.run([this] {
        {
            std::lock_guard lock(mutex_);
            // Set before corking, so changes during a pause are not reported. The connection and
            // stream are kept for resume.
            state_.stopping = true;
        }
        if (connection_) {
            pulse::PulseConnection::Lock lock(*connection_);
            if (stream_)
                stream_->setCorked(true);
        }
    });
}

QFuture<void> MicrophoneCaptureBackend::resume() {
    return executor_.run([this] {
        {
            std::lock_guard lock(mutex_);
            state_.stopping = false;
        }
        std::string failure;
        // Failure to resume is sent as a stopped event and not thrown, so the future still
        // completes normally. Resuming without a started run takes this path too.
        if (!connection_ || !stream_) {
            failure = "no input stream";
        } else {
            pulse::PulseConnection::Lock lock(*connection_);
            if (!stream_->setCorked(false))
                failure = pa_strerror(connection_->lastError());
        }
        if (!failure.empty()) {
            events_.yield(
                CaptureBackendEvent::stopped("the microphone did not start again: " + failure));
        }
    });
}

QFuture<void> MicrophoneCaptureBackend::stop() {
    return executor_.run([this] {
        std::optional<AudioChunkStream> continuation;
        {
            std::lock_guard lock(mutex_);
            state_.stopping = true;
            // Taking the continuation out means a late deliver finds none, and a second stop has
            // nothing left to finish.
            continuation = std::exchange(state_.continuation, std::nullopt);
        }
        releaseStream();
        if (continuation)
            continuation->finish();
    });
}

} // namespace kr
