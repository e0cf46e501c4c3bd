#pragma once

// Helpers for the player's tests: timers whose time the test moves, generated
// recordings, and listening to what a sink of the private sound server plays.

#include "player/PlayerTimers.h"

#include <QProcess>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

namespace kr::test::player {

// Timers that fire only when the test moves their time.
class ManualTimers final : public kr::ui::PlayerTimers {
public:
    std::unique_ptr<Pending> after(std::chrono::milliseconds delay,
                                   std::function<void()> action) override;

    // Moves the time on, running every action that comes due on the way in
    // time order (also those set while moving).
    void advance(std::chrono::milliseconds by);
    // Waits not yet run or cancelled.
    int pending() const;
    std::chrono::milliseconds now() const { return now_; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
        bool cancelled = false;
    };
    class Handle;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::chrono::milliseconds now_{0};
};

// A recording as the recorder writes it (16 kHz mono 16-bit PCM WAV): a
// steady tone of the given length.
void writeTone(const QString& path, double seconds, double hertz = 440.0);

// Records what a sink plays from its monitor, from construction (once the
// recorder runs) until take(). Mono float samples at 16 kHz.
class SinkRecorder {
public:
    explicit SinkRecorder(const QString& sink);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;
    bool isRecording() const;
    // Records for the given time without the event loop (which otherwise
    // reads the recorder's output).
    void wait(std::chrono::milliseconds length);
    // Stops and returns what was heard.
    std::vector<float> take();

private:
    std::unique_ptr<QProcess> parec_;
};

// What a sink plays, heard on its monitor for the given time (real time: the
// sound has to be played to be heard). Mono float samples at 16 kHz.
std::vector<float> listen(const QString& sink, std::chrono::milliseconds length);
// The pitch of a steady tone in the samples, in hertz: the median rate of
// upward zero crossings over the tenths of a second that are clearly audible
// throughout (0 when there are none), within 10 Hz.
double heardFrequency(const std::vector<float>& samples);
// The loudness (root mean square) of the loudest 50 ms of the samples.
double loudest(const std::vector<float>& samples);
// Whether the sink plays something clearly audible within the given time. A
// null sink may take a moment to start, so this listens in turns until it
// hears something or the time is up.
bool hears(const QString& sink, std::chrono::milliseconds within);

} // namespace kr::test::player
