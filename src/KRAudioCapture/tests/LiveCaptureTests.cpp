// Live capture against the private sound server of the test run: speech played
// into the null sink and recorded back, a sink that disappears mid-run, a tone
// source as the microphone, and the per-application mix.
#include "AudioTestSupport.h"
#include "KRAudioCapture/CaptureBackendFactory.h"
#include "KRAudioCapture/CaptureController.h"
#include "KRAudioCapture/MicrophoneCaptureBackend.h"
#include "KRAudioCapture/ProcessTapCaptureBackend.h"
#include "KRAudioCapture/ScreenCaptureBackend.h"
#include "PulseTestSupport.h"
#include "ScriptedCaptureBackend.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace kr;
using namespace kr::test;
using namespace std::chrono_literals;

namespace {

const QString kSink = QStringLiteral("kr_test_sink");

AudioChunkStream startedStream(CaptureBackend& backend) {
    QFuture<AudioChunkStream> f = backend.start();
    f.waitForFinished();
    return f.result();
}

void wait(QFuture<void> f) {
    ASSERT_EQ(outcome(std::move(f)), nullptr);
}

// Takes what a stream holds now, without waiting.
std::vector<float> drain(const AudioChunkStream& stream) {
    std::vector<float> all;
    while (auto chunk = stream.tryNext())
        all.insert(all.end(), chunk->samples.begin(), chunk->samples.end());
    return all;
}

// The sound server runs beside every other test, and under the sanitizers on
// two cores it can be slow to answer: every limit is stretched alike, which
// makes "nothing else arrives" checks stricter, never looser.
constexpr int kPatience = 3;

// Waits up to `limit` for the next element of a stream.
template <typename T>
std::optional<T> nextWithin(const AsyncQueue<T>& queue, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit * kPatience;
    for (;;) {
        if (auto v = queue.tryNext())
            return v;
        if (queue.isEnded() || std::chrono::steady_clock::now() > until)
            return std::nullopt;
        QThread::msleep(10);
    }
}

bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit * kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QThread::msleep(10);
    }
    return true;
}

std::vector<float> wavFloats(const QString& path) {
    const WavContents wav = readWav(path);
    std::vector<float> out;
    out.reserve(wav.samples.size());
    for (int16_t s : wav.samples)
        out.push_back(float(s) / 32768.f);
    return out;
}

std::unique_ptr<CaptureBackend> makeBackend(const std::string& which) {
    if (which == "system")
        return std::make_unique<ScreenCaptureBackend>();
    if (which == "tap")
        return std::make_unique<ProcessTapCaptureBackend>();
    return std::make_unique<MicrophoneCaptureBackend>(which == "isolated");
}

} // namespace

TEST(LiveSystemAudio, SpeechPlayedIntoTheSinkIsRecordedThroughTheController) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    makeSpeech(QStringLiteral("The quarterly review starts now. Please share the numbers for "
                              "the northern region, then we talk about hiring."),
               speech);
    const QString wavPath = dir.filePath("recording.wav");
    LivePacedSink paced(3s * kPatience);
    EXPECT_TRUE(paced.isLive()) << "the sink never reached live pace";

    CaptureController controller(std::make_unique<ScreenCaptureBackend>());
    wait(controller.start(wavPath));
    Playback playback(speech, kSink);
    QThread::msleep(5000);
    wait(controller.stop());

    const std::vector<float> recorded = wavFloats(wavPath);
    EXPECT_NEAR(double(recorded.size()), 80000.0, 4000.0);
    EXPECT_EQ(controller.totalSampleCount(), int64_t(recorded.size()));
    // espeak-ng speaks at a fair level: the recording is far above the silence
    // of an idle null sink.
    EXPECT_GT(rms(recorded), 0.02);
    // ... and it is speech, loud in parts and quiet between words.
    double loudest = 0, quietest = 1;
    for (size_t at = 0; at + 1600 <= recorded.size(); at += 1600) {
        const double r = rms(std::span(recorded).subspan(at, 1600));
        loudest = std::max(loudest, r);
        quietest = std::min(quietest, r);
    }
    EXPECT_GT(loudest, 0.05);
    EXPECT_LT(quietest, loudest / 4);
}

TEST(LiveSystemAudio, SilenceStillDeliversSamplesWithoutARestart) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    LivePacedSink paced(3s * kPatience);
    EXPECT_TRUE(paced.isLive()) << "the sink never reached live pace";
    CaptureController controller(std::make_unique<ScreenCaptureBackend>());
    wait(controller.start(std::nullopt));
    double longestGap = 0;
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(250);
        longestGap = std::max(longestGap, controller.secondsSinceLastChunk().value_or(99));
    }
    const int64_t frames = controller.totalSampleCount();
    wait(controller.stop());
    EXPECT_NEAR(double(frames), 160000.0, 8000.0);
    // The stall watchdog restarts after 6 s without a chunk; silence must not
    // look like a stall.
    EXPECT_LT(longestGap, 1.0);
    EXPECT_FALSE(controller.health().tryNext().has_value()) << "no restart happened";
}

// The server ends the recording unasked: exactly one stopped event, the run's
// stream finished, and a later start works again.
TEST(LiveSystemAudio, AnUnrequestedEndIsReportedOnceAndEndsTheRun) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    struct Case {
        const char* name;
        std::function<void(PulseModule&)> end;
    };
    const Case cases[] = {
        {"output removed", [](PulseModule& m) { m.unload(); }},
        {"client killed", [](PulseModule&) { EXPECT_EQ(killOwnClients("system-audio"), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulseModule extra(QStringLiteral("module-null-sink"),
                          {QStringLiteral("sink_name=kr_test_extra")});
        DefaultDevice sink(DefaultDevice::sink, QStringLiteral("kr_test_extra"));
        ScreenCaptureBackend backend;
        AudioChunkStream stream = startedStream(backend);
        ASSERT_TRUE(nextWithin(stream, 2s).has_value());
        c.end(extra);
        const auto event = nextWithin(backend.events(), 3s);
        ASSERT_TRUE(event.has_value());
        EXPECT_TRUE(event->reason.has_value());
        EXPECT_TRUE(becomes([&] { return stream.isEnded(); }, 3s));
        EXPECT_FALSE(nextWithin(backend.events(), 500ms).has_value()) << "a second event";
        wait(backend.stop());
        // Restarted, it records the default output that is left.
        AudioChunkStream again = startedStream(backend);
        EXPECT_TRUE(nextWithin(again, 2s).has_value());
        wait(backend.stop());
        EXPECT_TRUE(again.isEnded());
    }
}

TEST(LiveSystemAudio, UnloadingTheSinkMidRunRestartsTheController) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice fallback(DefaultDevice::sink, kSink);
    LivePacedSink paced(3s * kPatience); // the output the restart falls back on
    EXPECT_TRUE(paced.isLive()) << "the sink never reached live pace";
    PulseModule extra(QStringLiteral("module-null-sink"),
                      {QStringLiteral("sink_name=kr_test_extra")});
    DefaultDevice sink(DefaultDevice::sink, QStringLiteral("kr_test_extra"));
    CaptureController controller(std::make_unique<ScreenCaptureBackend>());
    wait(controller.start(std::nullopt));
    QThread::msleep(300);
    extra.unload();
    EXPECT_EQ(nextWithin(controller.health(), 3s), CaptureHealth::reconnecting);
    EXPECT_EQ(nextWithin(controller.health(), 5s), CaptureHealth::healthy);
    EXPECT_FALSE(nextWithin(controller.health(), 1s).has_value()) << "one restart only";
    const int64_t before = controller.totalSampleCount();
    QThread::msleep(500);
    EXPECT_GT(controller.totalSampleCount(), before) << "chunks flow after the restart";
    EXPECT_EQ(controller.state(), CaptureState::running);
    wait(controller.stop());
}

TEST(LiveSystemAudio, PauseStopsDeliveryAndResumeContinuesTheSameStream) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    ScreenCaptureBackend backend;
    AudioChunkStream stream = startedStream(backend);
    ASSERT_TRUE(nextWithin(stream, 2s).has_value());
    wait(backend.pause());
    drain(stream);
    QThread::msleep(300);
    EXPECT_TRUE(drain(stream).empty());
    EXPECT_FALSE(stream.isEnded());
    wait(backend.resume());
    EXPECT_TRUE(nextWithin(stream, 2s).has_value());
    wait(backend.stop());
    EXPECT_TRUE(stream.isEnded());
    EXPECT_FALSE(backend.events().tryNext().has_value());
}

TEST(LiveMicrophone, RecordsAToneFromTheVirtualSource) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    ToneSource tone(QStringLiteral("kr_test_tone"), 440);
    DefaultDevice source(DefaultDevice::source, QStringLiteral("kr_test_tone"));
    for (bool isolation : {false, true}) {
        SCOPED_TRACE(isolation ? "voice isolation" : "plain");
        QTemporaryDir dir;
        auto owned = std::make_unique<MicrophoneCaptureBackend>(isolation);
        MicrophoneCaptureBackend* backend = owned.get();
        CaptureController controller(std::move(owned));
        wait(controller.start(dir.filePath("mic.wav")));
        QThread::msleep(1500);
        wait(controller.stop());
        EXPECT_EQ(backend->voiceProcessingActive(), isolation);
        const std::vector<float> recorded = wavFloats(dir.filePath("mic.wav"));
        ASSERT_GT(recorded.size(), 16000u);
        const auto lastSecond = std::span(recorded).last(16000);
        EXPECT_GT(rms(lastSecond), 0.05);
        // A 440 Hz tone crosses zero 880 times a second.
        int crossings = 0;
        for (size_t i = 1; i < lastSecond.size(); ++i)
            crossings += (lastSecond[i - 1] < 0) != (lastSecond[i] < 0);
        EXPECT_NEAR(crossings, 880, 40);
    }
}

TEST(LiveMicrophone, AChangeOfTheDefaultInputIsReportedOnlyWhileRunning) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    SilentSource other(QStringLiteral("kr_test_other_mic"));
    DefaultDevice source(DefaultDevice::source, QStringLiteral("kr_test_mic"));
    MicrophoneCaptureBackend backend(false);
    AudioChunkStream stream = startedStream(backend);

    wait(backend.pause());
    pactl({QStringLiteral("set-default-source"), QStringLiteral("kr_test_other_mic")});
    EXPECT_FALSE(nextWithin(backend.events(), 500ms).has_value()) << "paused";
    wait(backend.resume());
    pactl({QStringLiteral("set-default-source"), QStringLiteral("kr_test_mic")});
    const auto event = nextWithin(backend.events(), 3s);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->reason, "audio engine configuration changed");
    EXPECT_FALSE(nextWithin(backend.events(), 500ms).has_value()) << "one report per run";
    EXPECT_FALSE(stream.isEnded()) << "the controller's restart ends the run";
    wait(backend.stop());
    pactl({QStringLiteral("set-default-source"), QStringLiteral("kr_test_other_mic")});
    EXPECT_FALSE(nextWithin(backend.events(), 500ms).has_value()) << "stopped";
}

// A resume that cannot continue is reported as stopped(reason) and keeps the
// run's stream open, for the microphone and the per-application mix alike.
TEST(LiveCapture, AFailedResumeIsReportedAndKeepsTheStreamOpen) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    struct Case {
        const char* backend;
        const char* role;
        const char* prefix;
    };
    const Case cases[] = {
        {"microphone", "microphone", "the microphone did not start again: "},
        {"tap", "process-tap", "application audio did not start again: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend);
        auto backend = makeBackend(c.backend);
        AudioChunkStream stream = startedStream(*backend);
        wait(backend->pause());
        EXPECT_EQ(killOwnClients(c.role), 1);
        EXPECT_FALSE(nextWithin(backend->events(), 300ms).has_value()) << "paused";
        wait(backend->resume());
        const auto event = backend->events().tryNext();
        ASSERT_TRUE(event.has_value());
        ASSERT_TRUE(event->reason.has_value());
        EXPECT_EQ(event->reason->rfind(c.prefix, 0), 0u) << *event->reason;
        EXPECT_FALSE(stream.isEnded());
        wait(backend->stop());
        EXPECT_TRUE(stream.isEnded());
    }
}

// A start while the previous run's stream is still open ends that stream, so
// whoever still reads it is not left waiting.
TEST(LiveCapture, StartingAgainFinishesTheStreamStillOpen) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    for (const char* which : {"system", "tap", "microphone"}) {
        SCOPED_TRACE(which);
        auto backend = makeBackend(which);
        AudioChunkStream first = startedStream(*backend);
        AudioChunkStream second = startedStream(*backend);
        EXPECT_TRUE(first.isEnded());
        EXPECT_FALSE(second.isEnded());
        wait(backend->stop());
        EXPECT_TRUE(second.isEnded());
    }
}

TEST(LiveProcessTap, MixesWhatApplicationsPlayAndDeliversSilenceOtherwise) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    makeSpeech(QStringLiteral("Every application is heard on its own stream."), speech);

    ProcessTapCaptureBackend backend;
    AudioChunkStream stream = startedStream(backend);
    QThread::msleep(1000);
    const std::vector<float> quiet = drain(stream);
    // Paced by the clock: about a second less the mixing delay, all silent.
    EXPECT_NEAR(double(quiet.size()), 16000.0 - double(ProcessTapCaptureBackend::kMixDelaySamples),
                2400.0);
    EXPECT_EQ(rms(quiet), 0.0);

    {
        Playback playback(speech, kSink); // a new application stream, followed
        EXPECT_TRUE(playback.waitForEnd(15000));
    }
    QThread::msleep(500);
    const std::vector<float> heard = drain(stream);
    EXPECT_GT(rms(heard), 0.01);
    wait(backend.stop());
    EXPECT_TRUE(stream.isEnded());
    EXPECT_FALSE(backend.events().tryNext().has_value());
}

TEST(LiveCaptureBackendFactory, PicksTheSoundServerBackendForTheSource) {
    auto mic = CaptureBackendFactory::make(AudioSource::microphone, true, true);
    auto* m = dynamic_cast<MicrophoneCaptureBackend*>(mic.get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->voiceIsolation());
    EXPECT_FALSE(m->voiceProcessingActive()) << "nothing is switched on before a start";
    auto plain = CaptureBackendFactory::make(AudioSource::microphone, false, false);
    EXPECT_FALSE(dynamic_cast<MicrophoneCaptureBackend&>(*plain).voiceIsolation());
    // What the application asks for: system audio from the default output.
    for (bool isolation : {false, true}) {
        auto system = CaptureBackendFactory::make(AudioSource::system, false, isolation);
        EXPECT_NE(dynamic_cast<ScreenCaptureBackend*>(system.get()), nullptr);
    }
    EXPECT_NE(dynamic_cast<ScreenCaptureBackend*>(CaptureBackendFactory::makeDefault(false).get()),
              nullptr);
    if (qEnvironmentVariableIsSet("KR_TEST_PULSE")) {
        PulseTurn turn;
        EXPECT_NE(dynamic_cast<ProcessTapCaptureBackend*>(
                      CaptureBackendFactory::make(AudioSource::system, true, false).get()),
                  nullptr);
    }
}

// A restart must not drop what the old stream still held: a live backend's
// stream may hold the last fraction of a second when its device goes away.
TEST(LiveCaptureController, RestartConsumesWhatTheOldStreamStillHeld) {
    auto owned = std::make_unique<ScriptedCaptureBackend>();
    ScriptedCaptureBackend* backend = owned.get();
    CaptureController controller(std::move(owned));
    std::mutex m;
    std::vector<float> seen;
    wait(controller.start(std::nullopt, [&](const AudioChunk& chunk) {
        QThread::msleep(5); // a slow consumer lets the chunks pile up
        std::lock_guard lock(m);
        seen.push_back(chunk.samples.front());
    }));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(backend->deliver(std::vector<float>(160, float(i))));
    wait(controller.restart());
    for (int i = 20; i < 30; ++i)
        ASSERT_TRUE(backend->deliver(std::vector<float>(160, float(i))));
    wait(controller.stop());
    std::vector<float> expected;
    for (int i = 0; i < 30; ++i)
        expected.push_back(float(i));
    std::lock_guard lock(m);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(controller.totalSampleCount(), 30 * 160);
}

// The user switches the output they listen to mid-recording: the recording
// follows in the same file instead of staying on the output nobody plays into
// any more, and loses no time over it. The new output has no listener of its
// own (an output nobody listens to renders up to two seconds ahead on
// PulseAudio, which a monitor that connects late never hears); it is there
// when the recording starts, or appears while it runs.
TEST(LiveSystemAudio, FollowsAChangeOfTheDefaultOutputIntoTheSameFile) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice fallback(DefaultDevice::sink, kSink);
    QTemporaryDir dir;
    const QString toneA = dir.filePath(QStringLiteral("a.wav"));
    const QString toneB = dir.filePath(QStringLiteral("b.wav"));
    writeToneWav(toneA, 440, 30, 0.5f);
    writeToneWav(toneB, 660, 30, 0.5f);
    LivePacedSink paced(3s * kPatience);
    EXPECT_TRUE(paced.isLive()) << "the first output never reached live pace";
    for (const bool appearsDuringTheRun : {false, true}) {
        SCOPED_TRACE(appearsDuringTheRun ? "the new output appears during the recording"
                                         : "the new output is there at the start");
        std::optional<PulseModule> newOutput;
        const auto addSecond = [&] {
            newOutput.emplace(QStringLiteral("module-null-sink"),
                              QStringList{QStringLiteral("sink_name=kr_test_second")});
        };
        if (!appearsDuringTheRun)
            addSecond();

        const QString wavPath =
            dir.filePath(QStringLiteral("recording-%1.wav").arg(int(appearsDuringTheRun)));
        CaptureController controller(std::make_unique<ScreenCaptureBackend>());
        wait(controller.start(wavPath));
        auto playingA = std::make_unique<Playback>(toneA, kSink);
        if (appearsDuringTheRun) {
            QThread::msleep(1000);
            addSecond();
        }
        Playback playingB(toneB, QStringLiteral("kr_test_second"));
        QThread::msleep(2500);

        const int64_t switchedAt = controller.totalSampleCount();
        QElapsedTimer sinceSwitch;
        sinceSwitch.start();
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("kr_test_second")});
        playingA.reset(); // the first output falls silent
        QThread::msleep(5000);
        const qint64 wallMs = sinceSwitch.elapsed();
        wait(controller.stop());
        pactl({QStringLiteral("set-default-sink"), kSink});

        const std::vector<float> recorded = wavFloats(wavPath);
        const std::span<const float> all(recorded);
        ASSERT_GT(switchedAt, 16000) << "the first output was recorded before the switch";
        ASSERT_GE(int64_t(recorded.size()), switchedAt + 4 * 16000) << "one file, still growing";
        EXPECT_GT(rms(all.subspan(size_t(switchedAt) - 16000, 16000)), 0.1)
            << "the first output's tone before the switch";
        EXPECT_NEAR(crossings(all.subspan(size_t(switchedAt) - 16000, 16000)), 880, 60);

        // How long after the switch the new output's tone is heard without a
        // break for a second: 20 ms blocks, each loud and with the crossings of
        // 660 Hz (26.4; the first output's 440 Hz gives 17.6).
        constexpr size_t block = 320;
        auto fromSecond = [&](size_t at) {
            const auto s = all.subspan(at, block);
            const int n = crossings(s);
            return rms(s) > 0.05 && n >= 23 && n <= 30;
        };
        std::optional<size_t> continuousFrom;
        for (size_t at = size_t(switchedAt); at + 16000 <= recorded.size(); at += block) {
            bool steady = true;
            for (size_t b = at; b + block <= at + 16000 && steady; b += block)
                steady = fromSecond(b);
            if (steady) {
                continuousFrom = at;
                break;
            }
        }
        ASSERT_TRUE(continuousFrom.has_value()) << "the new output was never heard for a second";
        const double gapMs = double(*continuousFrom - size_t(switchedAt)) / 16.0;
        // The file has no hole where the change was; time the recording did
        // not hear shows as audio missing against the clock.
        const double missingMs =
            double(wallMs) - double(int64_t(recorded.size()) - switchedAt) / 16.0;
        std::cout << (appearsDuringTheRun ? "output added during the run" : "output there")
                  << ": default output change to continuous sound: " << gapMs
                  << " ms into the file; audio missing against the clock: " << missingMs << " ms\n";
        RecordProperty(appearsDuringTheRun ? "added_output_missing_ms" : "output_missing_ms",
                       int(missingMs));
        EXPECT_LT(missingMs, 300) << "time lost at the change of output";

        // Every second after the first one following the switch holds the new
        // output's tone.
        for (size_t second = 1; size_t(switchedAt) + (second + 1) * 16000 <= recorded.size();
             ++second) {
            SCOPED_TRACE(second);
            const auto s = all.subspan(size_t(switchedAt) + second * 16000, 16000);
            EXPECT_GT(rms(s), 0.1);
            EXPECT_NEAR(crossings(s), 1320, 60) << "the second output's 660 Hz tone";
        }
        EXPECT_EQ(controller.state(), CaptureState::idle);
    }
}

namespace {

// An extra output being recorded, and a tone playing into the default output
// the recording falls back on when the extra one is removed.
struct RemovableOutput {
    LivePacedSink paced{3s * kPatience};
    Playback playing;
    PulseModule extra{QStringLiteral("module-null-sink"),
                      {QStringLiteral("sink_name=kr_test_extra")}};
    explicit RemovableOutput(const QString& tone) : playing(tone, kSink) {}
};

} // namespace

// A recording that is paused when its source goes away, or is paused while
// the controller reconnects, keeps everything played after the resume.
TEST(LiveCaptureController, AudioAfterAResumeIsKeptWhenTheSourceWentAwayAroundThePause) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice fallback(DefaultDevice::sink, kSink);
    DefaultDevice input(DefaultDevice::source, QStringLiteral("kr_test_mic"));
    QTemporaryDir dir;
    const QString tonePath = dir.filePath(QStringLiteral("tone.wav"));
    writeToneWav(tonePath, 440, 30, 0.5f);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<CaptureBackend>()> backend;
        // Sets up the source before the recording starts; what it returns lives
        // as long as the case.
        std::function<std::shared_ptr<void>()> prepare;
        // Runs while recording; ends with the controller paused and its source
        // gone or going.
        std::function<void(CaptureController&, const std::shared_ptr<void>&)> loseSourceAroundPause;
    };
    const Case cases[] = {
        {"microphone, cut off while paused",
         [] { return std::make_unique<MicrophoneCaptureBackend>(false); },
         []() -> std::shared_ptr<void> {
             auto tone = std::make_shared<ToneSource>(QStringLiteral("kr_test_tone"), 440);
             pactl({QStringLiteral("set-default-source"), QStringLiteral("kr_test_tone")});
             return tone;
         },
         [](CaptureController& c, const std::shared_ptr<void>&) {
             wait(c.pause());
             EXPECT_EQ(killOwnClients("microphone"), 1);
         }},
        {"system audio, output removed as the pause begins",
         [] { return std::make_unique<ScreenCaptureBackend>(); },
         [&]() -> std::shared_ptr<void> {
             auto held = std::make_shared<RemovableOutput>(tonePath);
             EXPECT_TRUE(held->paced.isLive()) << "the sink never reached live pace";
             pactl({QStringLiteral("set-default-sink"), QStringLiteral("kr_test_extra")});
             return held;
         },
         [](CaptureController& c, const std::shared_ptr<void>& held) {
             std::static_pointer_cast<RemovableOutput>(held)->extra.unload();
             wait(c.pause());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> held = c.prepare();
        const QString wavPath = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".wav"));
        CaptureController controller(c.backend());
        wait(controller.start(wavPath));
        QThread::msleep(1000);
        c.loseSourceAroundPause(controller, held);
        QThread::msleep(500);
        const int64_t resumedAt = controller.totalSampleCount();
        QElapsedTimer sinceResume;
        sinceResume.start();
        wait(controller.resume());
        QThread::msleep(3000);
        const double playedAfterResume = double(sinceResume.elapsed()) / 1000.0;
        wait(controller.stop());

        const std::vector<float> recorded = wavFloats(wavPath);
        ASSERT_GE(int64_t(recorded.size()), resumedAt);
        const auto afterResume = std::span<const float>(recorded).subspan(size_t(resumedAt));
        // All of it, less the moment the reconnection takes.
        EXPECT_GT(double(afterResume.size()) / 16000.0, playedAfterResume - 0.5)
            << "played " << playedAfterResume << " s after the resume";
        // And it is the tone throughout once the source is back.
        for (size_t at = 8000; at + 1600 <= afterResume.size(); at += 1600) {
            SCOPED_TRACE(at);
            EXPECT_GT(rms(afterResume.subspan(at, 1600)), 0.1);
        }
        EXPECT_EQ(controller.state(), CaptureState::idle);
    }
}

// The sound server goes away mid-recording for thirty seconds, killed as a
// crash would, and comes back at the same address: the recording goes on in
// the same file, which holds the tone from before the outage and from after.
TEST(LiveCaptureController, RecordsOnIntoTheSameFileAfterTheSoundServerWasAwayForThirtySeconds) {
    KR_REQUIRE_TEST_PULSE();
    PrivateSoundServer server;
    ASSERT_TRUE(server.start(20s * kPatience)) << server.log().toStdString();
    QTemporaryDir dir;
    const QString wavPath = dir.filePath(QStringLiteral("recording.wav"));
    CaptureController controller(std::make_unique<MicrophoneCaptureBackend>(false));
    wait(controller.start(wavPath));
    ASSERT_TRUE(becomes([&] { return controller.totalSampleCount() >= 3 * 16000; }, 10s));

    server.kill();
    EXPECT_EQ(nextWithin(controller.health(), 5s), CaptureHealth::reconnecting);
    const int64_t atOutage = controller.totalSampleCount();
    QThread::sleep(30);
    EXPECT_EQ(controller.health().tryNext(), CaptureHealth::failed)
        << "the audio is said to be gone";
    EXPECT_FALSE(controller.health().tryNext().has_value()) << "and still tried for";
    EXPECT_EQ(controller.state(), CaptureState::running);
    EXPECT_LE(controller.totalSampleCount() - atOutage, 1600) << "no audio while it is away";

    ASSERT_TRUE(server.start(20s * kPatience)) << server.log().toStdString();
    EXPECT_EQ(nextWithin(controller.health(), 15s), CaptureHealth::healthy);
    const int64_t atReturn = controller.totalSampleCount();
    ASSERT_TRUE(
        becomes([&] { return controller.totalSampleCount() >= atReturn + 4 * 16000; }, 15s));
    wait(controller.stop());

    const std::vector<float> recorded = wavFloats(wavPath);
    const std::span<const float> all(recorded);
    ASSERT_EQ(int64_t(recorded.size()), controller.totalSampleCount());
    ASSERT_GE(atOutage, 2 * 16000);
    // The second before the outage, and the last second, after it: the tone.
    for (const size_t from : {size_t(atOutage) - 16000, recorded.size() - 16000}) {
        SCOPED_TRACE(from);
        EXPECT_GT(rms(all.subspan(from, 16000)), 0.1);
        EXPECT_NEAR(crossings(all.subspan(from, 16000)), 880, 60);
    }
    const double before = double(atOutage) / 16000;
    const double after = double(int64_t(recorded.size()) - atOutage) / 16000;
    std::cout << "sound server away for 30 s: " << before << " s kept from before, " << after
              << " s from after, in one file\n";
    RecordProperty("seconds_before_outage", int(before));
    RecordProperty("seconds_after_outage", int(after));
}

// What is played right after the user clicks Start is in the recording: the
// file's first sample is audio from within 100 ms of the start, whether or not
// anything else listens to the output (an output nobody listens to renders up
// to two seconds ahead, which a monitor opened at the start never hears). The recording's time line
// is read back from its end: a stream at live pace holds, at the stop, the audio of the time since
// its first sample, so what is missing is the time since the start that it does not hold.
TEST(LiveSystemAudio, TheRecordingBeginsWithinATenthOfASecondOfTheStart) {
    KR_REQUIRE_TEST_PULSE();
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    for (const bool listened : {false, true}) {
        SCOPED_TRACE(listened ? "the output already listened to" : "nobody listening");
        std::optional<LivePacedSink> paced;
        if (listened)
            paced.emplace(3s * kPatience);
        QTemporaryDir dir;
        const QString wavPath = dir.filePath("recording.wav");
        CaptureController controller(std::make_unique<ScreenCaptureBackend>());
        // The recorder waits as the application's does, its source warm: a
        // user clicks Start seconds after the window shows, not at once.
        wait(controller.warmUp());
        QThread::msleep(3000);
        QElapsedTimer sinceStart;
        sinceStart.start();
        wait(controller.start(wavPath));
        const double startReturned = double(sinceStart.elapsed()) / 1000;
        QThread::msleep(3000);
        const double stoppedAt = double(sinceStart.elapsed()) / 1000;
        wait(controller.stop());
        const double held = double(wavFloats(wavPath).size()) / 16000;
        const double missing = stoppedAt - held;
        std::cout << (listened ? "listened: " : "unlistened: ") << "start returned after "
                  << startReturned << " s, " << held << " s held of " << stoppedAt << " s: missing "
                  << missing << " s\n";
        EXPECT_LT(missing, 0.1);
        EXPECT_GT(missing, -0.1) << "no more audio than time passed";
    }
}
