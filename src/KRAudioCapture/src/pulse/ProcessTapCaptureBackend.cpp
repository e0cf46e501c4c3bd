/*
 * Records playback streams of the sound server one by one through the monitors of their sinks and
 * mixes them into a single mono stream. makeTapStream subscribes to new playback streams, starts a
 * timer and passes those already playing to followSinkInput, which opens a tap for each. The taps'
 * data handlers append to their pending buffers, and the timer runs mixDue, which takes from each
 * buffer what the clock says is due. Handlers and timer run on the loop thread with the
 * connection's lock held, so tasks on executor_ take that lock before touching the taps or the
 * clock.
 */
#include "KRAudioCapture/ProcessTapCaptureBackend.h"

#include "PulseConnection.h"
#include "PulseRecordStream.h"

#include <algorithm>

namespace kr {

namespace {
// Shorter than the mixing period, so a steady stream brings two or three fragments between two
// mixes.
constexpr unsigned kTapFragmentMs = 20;
constexpr pa_usec_t kMixPeriodUs = 50000;
// What an application stream may run ahead of the clock before its oldest
// samples are dropped (its clock drifts, or it delivered a burst).
constexpr size_t kMaxAhead = pulse::kSampleRate;
} // namespace

ProcessTapCaptureBackend::ProcessTapCaptureBackend() = default;

ProcessTapCaptureBackend::~ProcessTapCaptureBackend() {
    executor_.waitForIdle();
    teardown();
}

// Starts counting from now. Pending audio belongs to the old time line and would otherwise be
// played late, so it is dropped.
void ProcessTapCaptureBackend::restartClock() {
    clockStart_ = pa_rtclock_now();
    emitted_ = 0;
    for (auto& [index, tap] : taps_)
        tap.pending.clear();
}

void ProcessTapCaptureBackend::scheduleMix() {
    if (!timer_)
        return;
    // The timer fires once per arming. Late firings do not make the audio drift, because mixDue
    // works out its amount from the clock and not from the number of calls.
    pa_context_rttime_restart(connection_->context(), timer_, pa_rtclock_now() + kMixPeriodUs);
}

void ProcessTapCaptureBackend::mixDue() {
    // Dead taps are removed here and not where they are marked, since erasing one destroys its
    // stream, which must not happen inside that stream's own callback. This runs during a pause
    // too.
    for (auto it = taps_.begin(); it != taps_.end();) {
        if (it->second.dead)
            it = taps_.erase(it);
        else
            ++it;
    }
    if (paused_)
        return;
    const auto elapsed = static_cast<int64_t>(pa_rtclock_now() - clockStart_);
    // Total samples owed since clockStart_, held back by a fixed delay so fragments have time to
    // arrive. After one second it is kSampleRate minus kMixDelaySamples. While the result is not
    // above emitted_, nothing is sent.
    const int64_t due = elapsed * pulse::kSampleRate / 1000000 - kMixDelaySamples;
    const int64_t count = due - emitted_;
    if (count <= 0)
        return;
    // Starts as silence, so chunks keep their pace even when no application plays.
    std::vector<float> mix(static_cast<size_t>(count), 0.f);
    for (auto& [index, tap] : taps_) {
        // A tap that is behind contributes what it has: with 900 samples pending and 1200 due, the
        // last 300 get nothing from it.
        const size_t take = std::min(tap.pending.size(), mix.size());
        for (size_t i = 0; i < take; ++i)
            mix[i] += tap.pending[i];
        tap.pending.erase(tap.pending.begin(), tap.pending.begin() + static_cast<long>(take));
        // Keeps the newest second. If 1.5 seconds remain after the mix, the oldest half second
        // goes.
        if (tap.pending.size() > kMaxAhead)
            tap.pending.erase(tap.pending.begin(),
                              tap.pending.end() - static_cast<long>(kMaxAhead));
    }
    // Sums can leave the valid range: 0.8 and 0.7 add up to 1.5, which becomes 1.
    for (float& s : mix)
        s = std::clamp(s, -1.f, 1.f);
    // Set to the computed total, so rounding in one period is made up in the next and never
    // accumulates.
    emitted_ = due;
    if (continuation_)
        continuation_->yield(AudioChunk(std::move(mix)));
}

// Needs the loop lock, or to be called on the loop thread. It returns at once; the tap is opened
// later, when the sink's details arrive in onSink. The request lives on the heap because it must
// outlast this call.
void ProcessTapCaptureBackend::followSinkInput(uint32_t sinkInput, uint32_t sink) {
    struct Request {
        ProcessTapCaptureBackend* backend;
        uint32_t sinkInput;
    };
    auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* request = static_cast<Request*>(data);
        // The reply ends with a closing call whose eol is not zero, positive at the end and
        // negative on error. Only that call frees the request, as the one carrying the details
        // comes before it.
        if (eol != 0 || !info) {
            if (eol != 0)
                delete request;
            return;
        }
        ProcessTapCaptureBackend* self = request->backend;
        const uint32_t index = request->sinkInput;
        // A stream that appears during start can be found both by the subscription and by the
        // list, so the second find is ignored. A sink without a monitor cannot be recorded.
        if (self->taps_.count(index) || !info->monitor_source_name)
            return;
        pulse::RecordStream::Handlers handlers;
        // The handlers look the tap up by index each time, because it enters the map only after
        // its stream has been created and may be gone later.
        handlers.data = [self, index](const float* s, size_t n) {
            auto it = self->taps_.find(index);
            if (it != self->taps_.end() && !self->paused_)
                it->second.pending.insert(it->second.pending.end(), s, s + n);
        };
        handlers.failed = [self, index] {
            auto it = self->taps_.find(index);
            if (it != self->taps_.end())
                it->second.dead = true;
        };
        try {
            Tap tap;
            // Opened without waiting, since this runs on the loop thread, and a wait there would
            // block the very thread that has to complete it.
            tap.stream = pulse::RecordStream::openNoWait(
                *self->connection_, "Application audio", info->monitor_source_name, kTapFragmentMs,
                PA_STREAM_DONT_MOVE, std::move(handlers), index);
            self->taps_.emplace(index, std::move(tap));
        } catch (const pulse::PulseError&) {
            // The application went away meanwhile; nothing to follow.
        }
    };
    pa_operation* op = pa_context_get_sink_info_by_index(connection_->context(), sink, onSink,
                                                         new Request{this, sinkInput});
    if (op)
        pa_operation_unref(op);
}

void ProcessTapCaptureBackend::makeTapStream() {
    try {
        connection_ = pulse::PulseConnection::connect("process-tap");
    } catch (const pulse::PulseError& e) {
        throw CaptureBackendError::tapCreationFailed(e.code());
    }
    try {
        // The answer itself is not used; the call shows that the server responds. It comes before
        // the lock because it takes the lock itself.
        connection_->serverInfo();
    } catch (const pulse::PulseError& e) {
        throw CaptureBackendError::tapFormatUnavailable(e.code());
    }
    pulse::PulseConnection::Lock lock(*connection_);
    pa_context* context = connection_->context();
    // Connection failure stops the mixing clock: no chunk comes any more, as
    // when an audio device stops, and the caller's stall watchdog takes over.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* data) {
            auto* self = static_cast<ProcessTapCaptureBackend*>(data);
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
                return;
            const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
                auto it = self->taps_.find(index);
                if (it != self->taps_.end())
                    it->second.dead = true;
            } else if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
                // The event carries only the stream's index, so its sink has to be asked for
                // before it can be followed.
                pa_operation* op = pa_context_get_sink_input_info(
                    c, index,
                    [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                        if (eol == 0 && info)
                            static_cast<ProcessTapCaptureBackend*>(data)->followSinkInput(
                                info->index, info->sink);
                    },
                    self);
                if (op)
                    pa_operation_unref(op);
            }
        },
        this);
    int ok = 0;
    auto success = [](pa_context*, int s, void* out) { *static_cast<int*>(out) = s; };
    // The subscription is confirmed before existing streams are listed. In the other order, a
    // stream starting between the two steps would be missed.
    if (!connection_->waitLocked(
            pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, success, &ok)) ||
        !ok)
        throw CaptureBackendError::aggregateDeviceCreationFailed(connection_->lastError());

    continuation_ = AudioChunkStream();
    restartClock();
    timer_ = pa_context_rttime_new(
        context, pa_rtclock_now() + kMixPeriodUs,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            auto* self = static_cast<ProcessTapCaptureBackend*>(data);
            // Returning without scheduleMix leaves the timer unarmed, so it does not fire again.
            if (!self->connection_->isAlive())
                return;
            self->mixDue();
            self->scheduleMix();
        },
        this);
    if (!timer_)
        throw CaptureBackendError::ioProcCreationFailed(0);

    std::vector<std::pair<uint32_t, uint32_t>> existing;
    auto onInput = [](pa_context*, const pa_sink_input_info* info, int eol, void* out) {
        if (eol == 0 && info)
            static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(out)->emplace_back(info->index,
                                                                                        info->sink);
    };
    if (!connection_->waitLocked(pa_context_get_sink_input_info_list(context, onInput, &existing)))
        throw CaptureBackendError::deviceStartFailed(connection_->lastError());
    for (const auto& [input, sink] : existing)
        followSinkInput(input, sink);
}

// Also cleans up after a makeTapStream that threw halfway, so each part may be absent. Callback,
// timer and taps go under the lock while the context still exists, then the connection goes
// without it. The consumer's stream is finished last, when no further chunk can come.
void ProcessTapCaptureBackend::teardown() {
    std::optional<AudioChunkStream> continuation;
    if (connection_) {
        {
            pulse::PulseConnection::Lock lock(*connection_);
            pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
            if (timer_)
                pa_threaded_mainloop_get_api(connection_->loop())->time_free(timer_);
            timer_ = nullptr;
            taps_.clear();
            continuation = std::exchange(continuation_, std::nullopt);
        }
        connection_.reset();
    } else {
        continuation = std::exchange(continuation_, std::nullopt);
    }
    paused_ = false;
    if (continuation)
        continuation->finish();
}

QFuture<AudioChunkStream> ProcessTapCaptureBackend::start() {
    return executor_.run([this] {
        // A run still open when a new one starts is ended first, so its consumer
        // never waits for chunks that cannot come any more.
        teardown();
        try {
            makeTapStream();
        } catch (...) {
            teardown();
            throw;
        }
        return *continuation_;
    });
}

QFuture<void> ProcessTapCaptureBackend::pause() {
    return executor_.run([this] {
        if (!connection_)
            return;
        pulse::PulseConnection::Lock lock(*connection_);
        // The flag is needed besides corking: it stops the mix and makes the data handlers discard
        // samples, including those of taps opened during the pause.
        paused_ = true;
        for (auto& [index, tap] : taps_)
            tap.stream->setCorked(true);
    });
}

QFuture<void> ProcessTapCaptureBackend::resume() {
    return executor_.run([this] {
        if (!connection_)
            return;
        std::string failure;
        {
            pulse::PulseConnection::Lock lock(*connection_);
            paused_ = false;
            if (!connection_->isAlive()) {
                failure = pa_strerror(connection_->lastError());
            } else {
                // Streams that appeared while paused were never corked; their
                // audio was ignored until now.
                for (auto& [index, tap] : taps_) {
                    if (tap.stream->isRunning())
                        tap.stream->setCorked(false);
                }
                // Without a new start time, a ten-second pause would count as ten seconds due and
                // come out as one huge chunk.
                restartClock();
            }
        }
        if (!failure.empty()) {
            events_.yield(
                CaptureBackendEvent::stopped("application audio did not start again: " + failure));
        }
    });
}

QFuture<void> ProcessTapCaptureBackend::stop() {
    return executor_.run([this] { teardown(); });
}

} // namespace kr
