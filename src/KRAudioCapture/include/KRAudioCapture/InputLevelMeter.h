#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kr {

namespace pulse {
class PulseConnection;
class RecordStream;
} // namespace pulse

// How loud the microphone is, independently of any recording: a level and a
// held peak between 0 and 1, refreshed every 50 ms, from a record stream of its
// own on the sound server's default input. It follows changes of the default
// input and says why it cannot run when it cannot. Lives on the main thread;
// only the stream's data callback runs elsewhere.
class AudioInputMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(float peak READ peak NOTIFY peakChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runningChanged)

public:
    enum class Unavailable {
        microphoneAccess, // the sound server does not let us in
        noInputDevice,    // no default input, or one without channels or rate
        engineFailed,     // the input's stream would not start
    };

    struct Reading {
        float level = 0;
        float peak = 0;
        int64_t peakAge = 0; // polls since the peak was last set
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    // Polls a held peak survives before it drops to the current level.
    static constexpr int64_t kPeakHoldPolls = 15;
    // Polls without any audio after which the meter reads silence: an input
    // that stops delivering must not leave the meter frozen at its last value.
    static constexpr int kSilentPollsBeforeZero = 2;

    // -50 dBFS maps to 0, 0 dBFS to 1, linear in decibels between.
    static float levelForRms(float rms);
    // One poll's step: the new level against the previous reading's peak hold.
    static Reading nextReading(const Reading& previous, float level);

    explicit AudioInputMonitor(QObject* parent = nullptr);
    ~AudioInputMonitor() override;

    float level() const { return reading_.level; }
    float peak() const { return reading_.peak; }
    std::optional<Unavailable> unavailable() const { return unavailable_; }
    bool isRunning() const { return !unavailable_ && isTapped_; }

    // Starts the meter; never fails: the outcome shows in isRunning() and
    // unavailable().
    void start();
    // Stops it and forgets any pending restart.
    void stop();
    // Restarts a running meter after its input changed.
    void followInputDeviceChange();

signals:
    void levelChanged(float level);
    void peakChanged(float peak);
    void unavailableChanged();
    void runningChanged(bool running);

private:
    struct Energy {
        double sumOfSquares = 0;
        int64_t frames = 0;
    };

    void poll();
    void teardown();
    void restartAttempt();
    void setReading(const Reading& reading);
    void setUnavailable(std::optional<Unavailable> reason);
    void setTapped(bool tapped);

    std::optional<Unavailable> unavailable_;
    bool isTapped_ = false;
    std::mutex mutex_;
    Energy held_; // shared with the stream's data callback
    Reading reading_;
    int silentPolls_ = 0;
    QTimer pollTimer_;
    QTimer restartTimer_;
    int restartAttempt_ = 0;
    std::unique_ptr<pulse::PulseConnection> connection_;
    std::unique_ptr<pulse::RecordStream> stream_;
    std::string input_; // the default input the stream was opened on
};

} // namespace kr
