/*
 * Shows the level and held peak of the default input. The stream's data handler adds up energy in
 * held_ under mutex_, and a 50 ms timer takes it out in poll() and turns it into a reading. When
 * the stream fails or moves, or the default source changes, a queued call tears everything down
 * and starts again, with a few attempts. start() and teardown() are the two ends of this cycle,
 * and isTapped_ tells whether a stream is in use.
 */
#include "KRAudioCapture/InputLevelMeter.h"

#include "PulseConnection.h"
#include "PulseRecordStream.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {
constexpr int kPollMs = 50;
constexpr int kRestartPauseMs = 250;
constexpr int kRestartAttempts = 3;
// Short fragments so that every poll sees fresh audio.
constexpr unsigned kMeterFragmentMs = 20;
} // namespace

float AudioInputMonitor::levelForRms(float rms) {
    if (!(rms > 0))
        return 0;
    // Maps -50 dB to 0 and full scale to 1. An RMS of 0.1 is -20 dB, so the level is -20 / 50 + 1
    // = 0.6. The test above keeps zero and NaN away from the logarithm.
    const float level = 20.f * std::log10(std::min(rms, 1.f)) / 50.f + 1.f;
    return std::clamp(level, 0.f, 1.f);
}

AudioInputMonitor::Reading AudioInputMonitor::nextReading(const Reading& previous, float level) {
    if (previous.peak <= level)
        return {level, level, 0};
    // A lower level leaves the peak in place and ages it by one poll. Past kPeakHoldPolls the peak
    // drops straight to the current level; a level equal to the peak restarts the hold.
    const int64_t age = previous.peakAge + 1;
    if (age > kPeakHoldPolls)
        return {level, level, 0};
    return {level, previous.peak, age};
}

AudioInputMonitor::AudioInputMonitor(QObject* parent) : QObject(parent) {
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &AudioInputMonitor::poll);
    restartTimer_.setSingleShot(true);
    connect(&restartTimer_, &QTimer::timeout, this, &AudioInputMonitor::restartAttempt);
}

AudioInputMonitor::~AudioInputMonitor() {
    restartTimer_.stop();
    teardown();
}

void AudioInputMonitor::start() {
    if (isTapped_)
        return;
    std::unique_ptr<pulse::PulseConnection> connection;
    try {
        connection = pulse::PulseConnection::connect("level-meter");
    } catch (const pulse::PulseError&) {
        setUnavailable(Unavailable::microphoneAccess);
        return;
    }
    std::optional<pulse::SourceInfo> source;
    try {
        const std::string name = connection->serverInfo().defaultSource;
        if (!name.empty())
            source = connection->sourceInfo(name);
    } catch (const pulse::PulseError&) {
    }
    if (!source || source->channels == 0 || source->rate == 0) {
        setUnavailable(Unavailable::noInputDevice);
        return;
    }
    try {
        // Held while the stream and the subscription are set up, so no callback runs against a
        // half-built state.
        pulse::PulseConnection::Lock lock(*connection);
        pulse::RecordStream::Handlers handlers;
        handlers.data = [this](const float* samples, size_t count) {
            double sum = 0;
            for (size_t i = 0; i < count; ++i)
                sum += double(samples[i]) * double(samples[i]);
            std::lock_guard energyLock(mutex_);
            held_.sumOfSquares += sum;
            held_.frames += int64_t(count);
        };
        auto follow = [this] {
            // Queued, because the restart destroys the stream and the connection, which must not
            // happen inside one of their own callbacks.
            QMetaObject::invokeMethod(
                this, [this] { followInputDeviceChange(); }, Qt::QueuedConnection);
        };
        handlers.failed = follow;
        handlers.moved = follow;
        stream_ =
            pulse::RecordStream::open(*connection, "Input level", source->name, kMeterFragmentMs,
                                      PA_STREAM_DONT_MOVE, std::move(handlers));
        input_ = source->name;
        pa_context_set_subscribe_callback(
            connection->context(),
            [](pa_context* c, pa_subscription_event_type_t, uint32_t, void* self) {
                // The event does not say what changed, so the server is asked for its default
                // source. Only a name other than input_ leads to a restart.
                pa_operation* op = pa_context_get_server_info(
                    c,
                    [](pa_context*, const pa_server_info* info, void* self) {
                        auto* monitor = static_cast<AudioInputMonitor*>(self);
                        if (info && info->default_source_name &&
                            monitor->input_ != info->default_source_name) {
                            QMetaObject::invokeMethod(
                                monitor, [monitor] { monitor->followInputDeviceChange(); },
                                Qt::QueuedConnection);
                        }
                    },
                    self);
                if (op)
                    pa_operation_unref(op);
            },
            this);
        pa_operation* op = pa_context_subscribe(connection->context(), PA_SUBSCRIPTION_MASK_SERVER,
                                                nullptr, nullptr);
        if (op)
            pa_operation_unref(op);
    } catch (const pulse::PulseError&) {
        setUnavailable(Unavailable::engineFailed);
        return;
    }
    connection_ = std::move(connection);
    silentPolls_ = 0;
    setTapped(true);
    setUnavailable(std::nullopt);
    pollTimer_.start();
}

void AudioInputMonitor::poll() {
    if (!isTapped_)
        return;
    Energy energy;
    {
        std::lock_guard lock(mutex_);
        // Taking and clearing in one locked step means no samples are lost or counted twice.
        energy = std::exchange(held_, Energy{});
    }
    float level = 0;
    if (energy.frames < 1) {
        // A short pause in delivery keeps the display steady; a longer one is
        // silence.
        if (++silentPolls_ <= kSilentPollsBeforeZero)
            return;
    } else {
        silentPolls_ = 0;
        const auto rms = static_cast<float>(std::sqrt(energy.sumOfSquares / double(energy.frames)));
        level = levelForRms(rms);
    }
    setReading(nextReading(reading_, level));
}

void AudioInputMonitor::setReading(const Reading& reading) {
    // The new reading is stored before the signals go out, so a slot that asks the monitor sees
    // the same values it was sent.
    const Reading old = std::exchange(reading_, reading);
    if (old.level != reading.level)
        emit levelChanged(reading.level);
    if (old.peak != reading.peak)
        emit peakChanged(reading.peak);
}

void AudioInputMonitor::setUnavailable(std::optional<Unavailable> reason) {
    if (unavailable_ == reason)
        return;
    const bool wasRunning = isRunning();
    unavailable_ = reason;
    emit unavailableChanged();
    if (wasRunning != isRunning())
        emit runningChanged(isRunning());
}

void AudioInputMonitor::setTapped(bool tapped) {
    if (isTapped_ == tapped)
        return;
    const bool wasRunning = isRunning();
    isTapped_ = tapped;
    if (wasRunning != isRunning())
        emit runningChanged(isRunning());
}

void AudioInputMonitor::followInputDeviceChange() {
    // Drops queued calls that arrive after stop(), which would otherwise switch the meter back on.
    if (!isTapped_)
        return;
    teardown();
    restartTimer_.stop();
    restartAttempt_ = 0;
    restartAttempt();
}

// Makes up to three attempts, the first at once and the others after pauses of 250 ms. The reason
// is cleared between attempts, so a brief gap while devices change does not remain shown as a
// failure.
void AudioInputMonitor::restartAttempt() {
    start();
    if (!unavailable_ && isTapped_)
        return;
    if (++restartAttempt_ >= kRestartAttempts)
        return; // the last attempt's reason stays
    setUnavailable(std::nullopt);
    restartTimer_.start(kRestartPauseMs);
}

void AudioInputMonitor::stop() {
    restartTimer_.stop();
    teardown();
}

// Can be called with nothing running, as the destructor and stop() may do.
void AudioInputMonitor::teardown() {
    pollTimer_.stop();
    setReading(Reading{});
    {
        std::lock_guard lock(mutex_);
        held_ = Energy{};
    }
    if (connection_) {
        {
            // The callback and the stream's handlers point to this object, so both are removed
            // under the lock, while none can be running. The lock must be released before the
            // connection it belongs to is destroyed.
            pulse::PulseConnection::Lock lock(*connection_);
            pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
            stream_.reset();
        }
        connection_.reset();
    }
    setTapped(false);
}

} // namespace kr
