// The recording session without any window: a live recording over a scripted
// backend with the real capture controller and WAV writer, the scripted
// recognizer and a clock the test moves; what it reports, and its notices as
// typed facts.
#include "KRSession/RecordingSession.h"
#include "KRTestSupport.h"
#include "ManualSessionClock.h"
#include "RecordingKeepAwake.h"
#include "RecordingSessionTestAccess.h"
#include "ScriptedCaptureBackend.h"
#include "ScriptedTranscriber.h"

#include <KRAudioCapture/CaptureBackend.h>
#include <KRAudioCapture/WAVFile.h>
#include <KRCore/Futures.h>
#include <KRPersistence/FileSessionStore.h>
#include <KRPersistence/SharedSessionStore.h>
#include <KRSession/PendingSession.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kr;
using namespace kr::session;
using namespace std::chrono_literals;
using kr::test::ManualSessionClock;
using kr::test::RecordingKeepAwake;
using kr::test::ScriptedCaptureBackend;
using kr::test::ScriptedReading;
using kr::test::ScriptedTranscriber;
using Kind = RecordingNotice::Kind;

namespace {

std::vector<float> tone(double seconds) {
    std::vector<float> out(size_t(seconds * processingSampleRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.2f * float(std::sin(2 * 3.14159265 * 440.0 * double(i) / processingSampleRate));
    return out;
}

// Hears one word over any window with sound in it.
ScriptedTranscriber::Hearing anySound() {
    return [](const std::vector<float>& samples) {
        ScriptedReading r;
        float loudest = 0;
        for (float s : samples)
            loudest = std::max(loudest, std::abs(s));
        if (loudest > 0.01f)
            r.spans = {transcription::TranscriptSpan(
                QStringLiteral("hello"), 0, double(samples.size()) / processingSampleRate)};
        r.language = QStringLiteral("en");
        return r;
    };
}

class RecordingSessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        recordingsDir = dir.filePath(QStringLiteral("Recordings"));
        transcriber->setHearing(anySound());
    }
    void TearDown() override {
        if (session && session->isActive())
            stopAndWait();
        session.reset();
        test::pump(20);
    }

    RecordingSession& make() {
        auto first = std::make_unique<ScriptedCaptureBackend>();
        backend = first.get();
        RecordingSession::Environment env;
        env.clock = clock;
        env.keepAwake = RecordingKeepAwake::factory(awake);
        env.wake = std::make_shared<WakeMonitor>();
        env.makeBackend = [](AudioSource, bool, bool) -> std::unique_ptr<CaptureBackend> {
            return std::make_unique<ScriptedCaptureBackend>();
        };
        session = std::make_unique<RecordingSession>(
            std::move(first), transcriber,
            kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                         .refineSeconds = 15,
                                                         .snapshotInterval = 15,
                                                         .recordingsDirectory = recordingsDir,
                                                         .stallThreshold = 6},
            defaults, env);
        QObject::connect(session.get(), &RecordingSession::sessionStarting, [this] { ++started; });
        QObject::connect(session.get(), &RecordingSession::sessionEnded,
                         [this](const SessionSnapshot& s) { ended.push_back(s); });
        return *session;
    }
    void startLive() {
        test::run(session->start());
        ASSERT_EQ(session->state(), CaptureState::running);
        ASSERT_TRUE(test::processEventsUntil([&] { return started > 0; }));
        test::pump(20);
    }
    void deliver(const std::vector<float>& samples) {
        const auto controller = RecordingSessionTestAccess{*session}.controller();
        const int64_t before = controller->totalSampleCount();
        ASSERT_TRUE(backend->deliver(samples));
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return controller->totalSampleCount() >= before + int64_t(samples.size()); }));
    }
    void stopAndWait() {
        test::run(session->stop());
        ASSERT_TRUE(test::processEventsUntil([&] { return !session->isWrappingUp(); }));
    }

    QTemporaryDir dir;
    QString recordingsDir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    std::shared_ptr<ScriptedTranscriber> transcriber = std::make_shared<ScriptedTranscriber>();
    std::shared_ptr<RecordingKeepAwake::Log> awake = std::make_shared<RecordingKeepAwake::Log>();
    ScriptedCaptureBackend* backend = nullptr;
    std::unique_ptr<RecordingSession> session;
    int started = 0;
    std::vector<SessionSnapshot> ended;
    std::vector<SessionSnapshot> advanced;
};

TEST_F(RecordingSessionFixture, ALiveRecordingReportsItsTextAndRecordedTimeWhenItStops) {
    make();
    startLive();
    EXPECT_TRUE(awake->held);
    deliver(tone(3));
    test::advanceInSteps(*clock, 3s);
    stopAndWait();

    EXPECT_EQ(session->state(), CaptureState::idle);
    EXPECT_FALSE(session->notice());
    EXPECT_FALSE(awake->held);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].transcript.contains(QStringLiteral("hello")));
    EXPECT_NEAR(ended[0].duration, 3.0, 1e-6) << "the clock's recorded time, frozen at the stop";
    EXPECT_EQ(ended[0].detectedLanguage, "en");
    ASSERT_TRUE(ended[0].audioPath);
    EXPECT_TRUE(ended[0].audioPath->startsWith(recordingsDir));
    EXPECT_TRUE(QFile::exists(*ended[0].audioPath));

    // Nothing runs: a late stop (a silence auto-stop after the user's own)
    // reports nothing again.
    test::run(session->stop());
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(RecordingSessionFixture, AStartThatFailsLeavesATypedNoticeAndNoRecording) {
    struct Case {
        const char* name;
        Kind kind;
    };
    for (const Case& c : {Case{"a folder that cannot be made", Kind::cannotWrite},
                          Case{"a capture that does not start", Kind::couldNotStart}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        ended.clear();
        started = 0;
        if (c.kind == Kind::cannotWrite) {
            // A file where the folder would be.
            QFile blocker(dir.filePath(QStringLiteral("file")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            recordingsDir = blocker.fileName() + QStringLiteral("/Recordings");
        }
        make();
        if (c.kind == Kind::couldNotStart)
            backend->setStartScript([](int) {
                return std::make_exception_ptr(CaptureBackendError::noCaptureContent());
            });
        test::run(session->start());
        test::pump(20);

        EXPECT_EQ(session->state(), CaptureState::idle);
        ASSERT_TRUE(session->notice());
        EXPECT_EQ(session->notice()->kind, c.kind);
        if (c.kind == Kind::cannotWrite) {
            EXPECT_EQ(session->notice()->text, recordingsDir);
            EXPECT_FALSE(session->notice()->reason.isEmpty()) << "why the folder cannot be had";
        } else {
            ASSERT_TRUE(session->notice()->cause) << "the capture's own error is kept";
            EXPECT_THROW(std::rethrow_exception(session->notice()->cause), CaptureBackendError);
        }
        EXPECT_TRUE(ended.empty());
        EXPECT_EQ(started, 1) << "the start is said for a live start that failed too";
        session.reset();
    }
}

TEST_F(RecordingSessionFixture, TheFailingNoticeNeitherReplacesNorClearsAnotherOne) {
    make();
    startLive();
    RecordingSessionTestAccess a{*session};
    a.noteTranscription(true);
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->kind, Kind::transcriptionFailing);
    EXPECT_EQ(session->transcriptionHealth(), TranscriptionHealth::failing);
    a.noteTranscription(false);
    EXPECT_FALSE(session->notice());
    EXPECT_EQ(session->transcriptionHealth(), TranscriptionHealth::healthy);

    const RecordingNotice other = RecordingNotice::of(Kind::couldNotPause);
    a.setNotice(other);
    a.noteTranscription(true);
    EXPECT_EQ(session->notice(), other);
    EXPECT_EQ(session->transcriptionHealth(), TranscriptionHealth::failing);
    a.noteTranscription(false);
    EXPECT_EQ(session->notice(), other);

    // A blank notice of the owner's gives way to the report; one with words
    // does not.
    a.setNotice(RecordingNotice::said(QString()));
    a.noteTranscription(true);
    EXPECT_EQ(session->notice()->kind, Kind::transcriptionFailing);
    session->showNotice(RecordingNotice::said(QStringLiteral("Three recordings were restored.")));
    EXPECT_EQ(session->notice()->kind, Kind::transcriptionFailing) << "a notice shown stays";
}

TEST_F(RecordingSessionFixture, SilenceStopsALiveRecordingOnceTheSettingIsReached) {
    make();
    session->setAutoStopSilence(2);
    startLive();
    deliver(std::vector<float>(size_t(1.5 * processingSampleRate), 0.f));
    test::pump(30);
    EXPECT_EQ(session->state(), CaptureState::running) << "1.5 s of silence is not enough";
    deliver(std::vector<float>(size_t(1.0 * processingSampleRate), 0.f));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return session->state() == CaptureState::idle && !session->isWrappingUp(); }));
    EXPECT_EQ(ended.size(), 1u) << "the recording file holds the audio, so it is reported";
}

// The pending session exists from the first audio in the recording file: the
// first snapshot comes with it, not at the end of the first interval, so a
// recording killed at any moment is found again.
TEST_F(RecordingSessionFixture, TheFirstAudioInTheFileMakesTheFirstSnapshotAtOnce) {
    make();
    // Kept by the fixture: the signal may still come while the fixture stops
    // the recording.
    QObject::connect(session.get(), &RecordingSession::sessionAdvanced,
                     [this](const SessionSnapshot& s) { advanced.push_back(s); });
    startLive();
    test::pump(50);
    EXPECT_TRUE(advanced.empty()) << "nothing captured yet: nothing to keep";

    deliver(tone(0.02));
    ASSERT_TRUE(test::processEventsUntil([&] { return !advanced.empty(); }, 2000));
    ASSERT_EQ(advanced.size(), 1u);
    EXPECT_EQ(advanced[0].audioPath, session->lastRecordingPath());
    EXPECT_TRUE(advanced[0].audioPath);

    // The next one follows the interval.
    deliver(tone(1));
    test::advanceInSteps(*clock, 5s);
    EXPECT_EQ(advanced.size(), 1u);
}

// The recording's road below the interface: the session hands each snapshot
// to its pending session, which writes it to the store; the observers hear of
// it afterwards, and an unsaved session keeps the next recording from
// starting.
TEST_F(RecordingSessionFixture, ItsSnapshotsGoToThePendingSessionAndIntoTheStore) {
    auto store = std::make_shared<SharedSessionStore>(std::make_unique<FileSessionStore>(
        dir.filePath(QStringLiteral("Sessions")), recordingsDir));
    PendingSession pending(store, [](Date) { return QStringLiteral("Session"); });
    make();
    session->setPendingSession(&pending);
    std::vector<std::optional<QUuid>> seenByObservers;
    QObject::connect(session.get(), &RecordingSession::sessionAdvanced,
                     [&](const SessionSnapshot&) { seenByObservers.push_back(pending.id()); });
    startLive();
    EXPECT_TRUE(pending.isRecording());
    deliver(tone(1));
    ASSERT_TRUE(test::processEventsUntil([&] { return !seenByObservers.empty(); }, 2000));
    ASSERT_TRUE(seenByObservers.front()) << "the pending session took the snapshot first";
    const QUuid id = *pending.id();
    test::advanceInSteps(*clock, 2s);
    stopAndWait();

    EXPECT_FALSE(pending.isRecording());
    waitForResult(pending.flush());
    const std::optional<Session> stored = store->lock()->session(id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPending);
    EXPECT_EQ(stored->title, QStringLiteral("Session"));
    EXPECT_EQ(stored->transcript, ended.at(0).transcript);
    EXPECT_DOUBLE_EQ(stored->duration, ended.at(0).duration);
    EXPECT_EQ(stored->audioFileName, QFileInfo(*session->lastRecordingPath()).fileName());

    // Unsaved: the next start is refused until the session's pending life ends.
    ASSERT_TRUE(pending.waits());
    const int starts = started;
    test::run(session->start());
    EXPECT_EQ(session->state(), CaptureState::idle);
    EXPECT_EQ(started, starts);
    Session saved = *pending.record();
    saved.isPending = false;
    pending.write(saved);
    EXPECT_FALSE(pending.waits());
    startLive();
    EXPECT_FALSE(pending.id()) << "a new recording starts without a pending session";
    session->setPendingSession(nullptr);
}

// A sound server that goes away mid-recording for longer than a reconnection
// takes: the user is told once the first attempts fail (with the time the
// sound went away), the capture keeps trying, and once the sound is back the
// user is told so and the recording goes on in the same file. The session is
// as long as its file, without the time the sound was away. Stopped while the
// sound is away, the page says what happened and promises nothing more.
TEST_F(RecordingSessionFixture, SoundThatGoesAwayIsSaidAndItsReturnRecordsOnIntoTheSameFile) {
    for (const bool backBeforeTheStop : {true, false}) {
        SCOPED_TRACE(backBeforeTheStop ? "back before the stop" : "stopped while away");
        session.reset();
        test::pump(20);
        started = 0;
        ended.clear();
        make();
        startLive();
        deliver(tone(2));
        test::advanceInSteps(*clock, 2s);
        auto back = std::make_shared<std::atomic<bool>>(false);
        backend->setStartScript([back](int n) {
            return n > 1 && !*back ? std::make_exception_ptr(std::runtime_error("no sound server"))
                                   : nullptr;
        });
        backend->emitStopped(std::string("connection lost"));
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return session->captureHealth() == CaptureHealth::reconnecting; }));
        EXPECT_FALSE(session->notice())
            << "a reconnection that may come through at once is not said";

        // 0.5 + 1 + 1.5 + 2 s of pauses: five attempts have failed. The
        // controller takes its pauses on this clock from its own thread: the
        // clock moves on in steps until it has.
        const auto away = [&] {
            return session->notice() && session->notice()->kind == Kind::soundAway;
        };
        for (int i = 0; i < 200 && !away(); ++i)
            test::advanceInSteps(*clock, 500ms);
        ASSERT_TRUE(away());
        EXPECT_DOUBLE_EQ(session->notice()->seconds, 2.0);
        EXPECT_EQ(session->captureHealth(), CaptureHealth::failed);

        // Thirty seconds more of nothing, and the controller still tries.
        test::advanceInSteps(*clock, 30s);
        EXPECT_EQ(session->notice()->kind, Kind::soundAway);
        EXPECT_EQ(session->state(), CaptureState::running);
        EXPECT_GE(session->elapsed(), 32.0) << "the clock counts the time without sound";
        const QString path = *session->lastRecordingPath();
        if (backBeforeTheStop) {
            const double returnedAt = session->elapsed();
            *back = true;
            for (int i = 0; i < 200 && session->captureHealth() != CaptureHealth::healthy; ++i)
                test::advanceInSteps(*clock, 100ms, 100ms);
            ASSERT_EQ(session->captureHealth(), CaptureHealth::healthy);
            ASSERT_TRUE(session->notice());
            EXPECT_EQ(session->notice()->kind, Kind::soundBack);
            const double at = session->notice()->seconds;
            EXPECT_LT(at - returnedAt, 2.5) << "the next attempt is at most 2 s away";
            EXPECT_DOUBLE_EQ(session->notice()->missingSeconds, at - 2.0);
            deliver(tone(1));
        }
        stopAndWait();

        const std::optional<double> kept = RecordingSession::duration(path);
        ASSERT_TRUE(kept);
        const double recorded = backBeforeTheStop ? 3.0 : 2.0;
        EXPECT_NEAR(*kept, recorded, 1e-9) << "before and after, in one file";
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_NEAR(ended.at(0).duration, *kept, 1e-6)
            << "the session is as long as its file, not as the clock ran";
        EXPECT_NEAR(session->lastDuration(), *kept, 1e-6);
        ASSERT_TRUE(session->notice());
        if (backBeforeTheStop) {
            EXPECT_EQ(session->notice()->kind, Kind::soundBack);
        } else {
            EXPECT_EQ(session->notice()->kind, Kind::soundAwayToEnd)
                << "no promise to keep trying once stopped";
            EXPECT_DOUBLE_EQ(session->notice()->seconds, 2.0);
        }
        EXPECT_EQ(session->captureHealth(), CaptureHealth::healthy);
    }
}

} // namespace

namespace {

// The data size a recording's header declares (16-bit mono: byte 40 on).
quint32 declaredDataBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(40))
        return 0;
    const QByteArray size = file.read(4);
    quint32 bytes = 0;
    for (int i = size.size() - 1; i >= 0; --i)
        bytes = (bytes << 8) | quint8(size[i]);
    return bytes;
}

// Makes the header of the recording at `path` say that it holds no audio, as
// a writer that died before its first refresh leaves it.
bool unfinishHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(40))
        return false;
    const char zero[4] = {0, 0, 0, 0};
    return file.write(zero, 4) == 4;
}

} // namespace

// A quit during a live recording keeps where its text ends, hands the
// snapshot on view to the pending session and has the file's header made
// whole on the file executor; once, and never for an idle session.
TEST_F(RecordingSessionFixture, AQuitHandsOverTheLastSnapshotAndRepairsTheHeaderOnce) {
    auto store = std::make_shared<SharedSessionStore>(std::make_unique<FileSessionStore>(
        dir.filePath(QStringLiteral("Sessions")), recordingsDir));
    PendingSession pending(store, [](Date) { return QStringLiteral("Session"); });
    make();
    session->setPendingSession(&pending);
    EXPECT_FALSE(session->prepareQuit()) << "nothing records";
    startLive();
    deliver(tone(2));
    ASSERT_TRUE(session->lastRecordingPath());
    const QString path = *session->lastRecordingPath();
    ASSERT_TRUE(unfinishHeader(path));
    ASSERT_EQ(declaredDataBytes(path), 0u);

    EXPECT_TRUE(session->prepareQuit());
    ASSERT_TRUE(pending.record()) << "the last snapshot went to the pending session";
    EXPECT_EQ(pending.record()->transcript, session->transcript());
    EXPECT_EQ(pending.record()->audioFileName, QFileInfo(path).fileName());
    ASSERT_TRUE(test::processEventsUntil([&] { return declaredDataBytes(path) > 0; }))
        << "the header was not repaired";
    EXPECT_EQ(declaredDataBytes(path) % 2, 0u) << "whole frames";
    EXPECT_FALSE(session->prepareQuit()) << "a quit is prepared once";
    waitForResult(pending.flush());
    const auto stored = store->lock()->session(*pending.id());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPending);
    session->setPendingSession(nullptr);
}

// The next start puts an earlier run's pending session back on view at once
// and does its file work on the file executor: the header repaired, the
// length read, the record and the view given the file's length.
TEST_F(RecordingSessionFixture, ARestoreTakesTheFilesLengthOnTheFileExecutor) {
    QDir().mkpath(recordingsDir);
    const QString path = QDir(recordingsDir).filePath(QStringLiteral("left.wav"));
    {
        WAVWriter writer(path);
        writer.write(std::vector<float>(size_t(75 * processingSampleRate), 0.0f));
        writer.finalize();
    }
    ASSERT_TRUE(unfinishHeader(path));
    auto store = std::make_shared<SharedSessionStore>(std::make_unique<FileSessionStore>(
        dir.filePath(QStringLiteral("Sessions")), recordingsDir));
    const Session left{.id = newUuid(),
                       .date = Date{500},
                       .title = QStringLiteral("Left"),
                       .transcript = QStringLiteral("Left behind"),
                       .audioFileName = QStringLiteral("left.wav"),
                       .duration = 1,
                       .isPending = true};
    store->lock()->save(left);
    PendingSession pending(store, [](Date) { return QStringLiteral("Session"); });
    pending.restore(left);
    make();

    const std::optional<Session> restored = session->restorePendingSession(pending);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->id, left.id);
    EXPECT_EQ(session->transcript(), QStringLiteral("Left behind")) << "on view at once";
    EXPECT_EQ(session->lastRecordingPath(), path);
    EXPECT_TRUE(pending.isShown());
    EXPECT_FALSE(session->restorePendingSession(pending)) << "already on show";

    ASSERT_TRUE(test::processEventsUntil([&] { return !session->isRestoring(); }));
    EXPECT_EQ(declaredDataBytes(path), quint32(75 * 2 * processingSampleRate));
    EXPECT_DOUBLE_EQ(session->lastDuration(), 75);
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->kind, RecordingNotice::Kind::interrupted);
    EXPECT_DOUBLE_EQ(session->notice()->seconds, 75);
    ASSERT_TRUE(pending.record());
    EXPECT_DOUBLE_EQ(pending.record()->duration, 75);
    waitForResult(pending.flush());
    EXPECT_DOUBLE_EQ(store->lock()->session(left.id)->duration, 75) << "the store has the length";
}
