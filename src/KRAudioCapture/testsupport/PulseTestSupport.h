#pragma once

// Helpers for the tests that run against the private sound server started for
// the test run (scripts/test-services): skipping without it, keeping tests that
// change the server's defaults from overlapping, loading modules, playing
// speech, and cutting our own clients off the server.

#include "KRAudioCapture/ScreenCaptureBackend.h"
#include "SoundServerTests.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kr::test {

// Held by every test that uses the sound server. ctest runs test cases as
// separate processes in parallel; the server's default devices are shared, so
// these tests take turns (an exclusive lock on a file in the runtime folder).
class PulseTurn {
public:
    PulseTurn();
    ~PulseTurn();
    PulseTurn(const PulseTurn&) = delete;
    PulseTurn& operator=(const PulseTurn&) = delete;

private:
    int fd_ = -1;
};

// A null sink with no low-latency listener renders up to two seconds ahead; a
// monitor stream that connects then hears nothing until real time has caught
// up with what was rendered. A sound card does not do that, so the tests that
// measure how much a recording holds first put the default sink into the live
// pace a real output has, with a listener of its own (system audio capture)
// that has begun to hear it. The listener stops with this object.
class LivePacedSink {
public:
    explicit LivePacedSink(std::chrono::milliseconds within = std::chrono::seconds(3));
    ~LivePacedSink();
    LivePacedSink(const LivePacedSink&) = delete;
    LivePacedSink& operator=(const LivePacedSink&) = delete;
    // The listener heard the sink within the given time.
    bool isLive() const { return live_; }

private:
    ScreenCaptureBackend listener_;
    AudioChunkStream stream_;
    bool live_ = false;
};

// Keeps a sink other than the default at live pace, as LivePacedSink does the
// default: a listener on its monitor that has begun to hear it.
class SinkListener {
public:
    SinkListener(const QString& sink, std::chrono::milliseconds within);
    ~SinkListener();
    SinkListener(const SinkListener&) = delete;
    SinkListener& operator=(const SinkListener&) = delete;
    bool isLive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Whether this test talks to PipeWire's PulseAudio service rather than to
// PulseAudio itself (a test registered with kr_add_sound_server_tests).
bool soundServerIsPipeWire();

// pactl with the given arguments; its standard output (trimmed). Fails the test
// on a non-zero exit.
QString pactl(const QStringList& args);

// Loads a module and unloads it at the end of the scope (unless already gone).
class PulseModule {
public:
    PulseModule(const QString& name, const QStringList& args);
    ~PulseModule();
    void unload();
    unsigned index() const { return index_; }

private:
    unsigned index_ = 0;
    bool loaded_ = false;
};

// An input device that plays a steady sine, for the scope. PulseAudio has a
// module for it; under PipeWire it is a source made from the monitor of a null
// sink into which a sine file plays.
class ToneSource {
public:
    ToneSource(const QString& name, int frequency);
    ~ToneSource();
    ToneSource(const ToneSource&) = delete;
    ToneSource& operator=(const ToneSource&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A silent input device for the scope.
class SilentSource {
public:
    explicit SilentSource(const QString& name);

private:
    std::unique_ptr<PulseModule> module_;
};

// Writes `seconds` of a sine of `frequency` Hz at `amplitude` (16 kHz mono).
void writeToneWav(const QString& path, int frequency, double seconds, float amplitude);

// Sets a default device for the scope and restores the previous one.
class DefaultDevice {
public:
    enum Kind { sink, source };
    DefaultDevice(Kind kind, const QString& name);
    ~DefaultDevice();

private:
    Kind kind_;
    QString previous_;
};

// Renders `text` with espeak-ng into `wavPath`.
void makeSpeech(const QString& text, const QString& wavPath);

// Plays a file into a sink without waiting (paplay); stop() or the end of the
// scope ends it.
class Playback {
public:
    Playback(const QString& wavPath, const QString& sink);
    ~Playback();
    bool waitForEnd(int ms);

private:
    struct Impl;
    Impl* d_;
};

// Kills, on the server, the clients of this process whose role property is
// `role`, as if the server had thrown them out. Returns how many it killed.
int killOwnClients(const std::string& role);

// A sound server of the test's own -- PulseAudio, or PipeWire with its
// PulseAudio service when the test is registered for PipeWire -- in a runtime
// folder of its own, with a 440 Hz tone as its default input. While it exists
// this process (and every program it starts) talks to it. The test can kill
// it as a crash would and start it again at the same address; the shared
// servers of the test run are never touched.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the server and waits until it answers with the tone as the
    // default input; false (with what went wrong in log()) otherwise.
    bool start(std::chrono::milliseconds within);
    // Kills every process of the server (SIGKILL) and waits for their end.
    void kill();
    QString log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Root mean square of samples.
inline double rms(std::span<const float> s) {
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Zero crossings of a stretch of samples: twice the frequency per second of a
// steady tone.
inline int crossings(std::span<const float> s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

} // namespace kr::test
