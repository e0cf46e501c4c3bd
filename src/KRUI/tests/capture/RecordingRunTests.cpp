// A live recording from start to stop over a scripted backend and recognizer,
// with the real controller and WAV writer: what is recorded, transcribed and
// reported, and what happens when parts fail.
#include "CaptureTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;
using transcription::TranscriptionError;
using transcription::TranscriptSpan;
using transcription::TranscriptUpdate;

namespace {

using Access = CaptureViewModelTestAccess;

class RecordingRun : public CaptureFixture {
protected:
    // Delivers audio in uneven chunks, as a sound server does.
    void deliverInChunks(const std::vector<float>& samples) {
        size_t at = 0;
        size_t size = 700;
        while (at < samples.size()) {
            const size_t n = std::min(size, samples.size() - at);
            deliver(std::vector<float>(samples.begin() + long(at), samples.begin() + long(at + n)));
            at += n;
            size = size == 700 ? 2300 : 700;
        }
    }
};

TEST_F(RecordingRun, ALiveRecordingIsWrittenTranscribedAndReportedOnce) {
    make();
    startLive();
    EXPECT_EQ(hooks.started, 1);
    EXPECT_TRUE(transcriber->isPrepared());
    const QString recordingPath = model->lastRecordingPath().value_or(QString());
    ASSERT_TRUE(recordingPath.startsWith(recordingsDir + QLatin1Char('/')))
        << recordingPath.toStdString();

    std::vector<float> speech;
    for (int i = 0; i < 5; ++i) {
        const auto on = tone(1.5);
        const auto off = silence(0.5);
        speech.insert(speech.end(), on.begin(), on.end());
        speech.insert(speech.end(), off.begin(), off.end());
    }
    deliverInChunks(speech);
    advanceInSteps(*clock, 10s);
    EXPECT_EQ(model->elapsedText(), "00:10");
    stopAndWait();

    ASSERT_EQ(hooks.ended.size(), 1u);
    const kr::session::SessionSnapshot& s = hooks.ended[0];
    EXPECT_TRUE(hooks.wrappingUpAtEnd[0]) << "the hook runs before the stop is over";
    EXPECT_FALSE(model->isWrappingUp());
    EXPECT_EQ(s.audioPath, recordingPath);
    EXPECT_DOUBLE_EQ(s.duration, 10);
    EXPECT_EQ(model->lastDuration(), 10);
    EXPECT_EQ(s.startedAt, model->startedAt().value_or(Date{}));
    EXPECT_FALSE(s.transcript.isEmpty());
    EXPECT_EQ(s.transcript, model->transcript());
    EXPECT_EQ(s.detectedLanguage, "en");
    EXPECT_FALSE(transcriber->isPrepared()) << "the model is released after the recording";
    EXPECT_EQ(model->state(), CaptureState::idle);
    EXPECT_EQ(model->elapsed(), 0);

    const SoxInfo info = soxi(recordingPath);
    EXPECT_EQ(info.rate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.samples, int64_t(speech.size()));
}

TEST_F(RecordingRun, ASecondStartWhileTheFirstIsUnderWayDoesNothing) {
    make();
    backend().holdStarts(true);
    auto first = model->start();
    ASSERT_TRUE(processEventsUntil([&] { return backend().heldStartCount() == 1; }));
    auto second = model->start();
    EXPECT_TRUE(second.isReady()) << "returns at once";
    backend().releaseHeldStarts();
    run(std::move(first));
    ASSERT_EQ(model->state(), CaptureState::running);
    pump(30);
    EXPECT_EQ(backend().startCalls(), 1);
    EXPECT_EQ(hooks.started, 1);
    EXPECT_EQ(recordings().size(), 1u);

    // Starting again while running or paused resets nothing.
    deliver(tone(1));
    const auto recordingPath = model->lastRecordingPath();
    run(model->start());
    run(model->pause());
    run(model->start());
    EXPECT_EQ(model->lastRecordingPath(), recordingPath);
    EXPECT_EQ(recordings().size(), 1u);
    EXPECT_EQ(backend().startCalls(), 1);
}

TEST_F(RecordingRun, OnlyTheMicrophoneWithVoiceIsolationIsGated) {
    struct Case {
        AudioSource source;
        bool isolation;
        bool gated;
    };
    const Case cases[] = {
        {AudioSource::system, false, false},
        {AudioSource::system, true, false},
        {AudioSource::microphone, false, false},
        {AudioSource::microphone, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.source).toStdString() + (c.isolation ? " isolated" : ""));
        defaults->set(CaptureViewModel::audioSourceKey, rawValue(c.source));
        defaults->set(CaptureViewModel::voiceIsolationKey, c.isolation);
        make();
        startLive();
        EXPECT_EQ(Access{*model}.runIsGated(), c.gated);
        stopAndWait();
        model.reset();
        backends.clear();
    }
}

TEST_F(RecordingRun, WithoutASpeechModelTheWholeRecordingIsKeptWithAMessage) {
    transcriber->failPrepare(
        std::make_exception_ptr(TranscriptionError::modelLoadFailed(QStringLiteral("no model"))));
    make();
    startLive();
    EXPECT_EQ(model->lastError(), CaptureViewModel::transcriptionUnavailableMessage());
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::unavailable);
    deliverInChunks(tone(5));
    stopAndWait();
    EXPECT_TRUE(model->transcript().isEmpty());
    EXPECT_TRUE(transcriber->transcriptions().empty());
    ASSERT_EQ(hooks.ended.size(), 1u) << "audio without a transcript is still a recording";
    EXPECT_EQ(soxi(*hooks.ended[0].audioPath).samples, 80000);
    EXPECT_EQ(model->lastError(), CaptureViewModel::transcriptionUnavailableMessage());
}

TEST_F(RecordingRun, TheMessageNamesTheSpeechModelWhereItWasLookedForAndTheCommand) {
    const QString base = CaptureViewModel::transcriptionUnavailableMessage() + u' ';
    ModelFolders::Lookup missing;
    missing.name = "asr";
    missing.searched = {"/opt/kr/share/kestrel-room/Models/asr", "/data/KestrelRoom/Models/asr"};
    ModelFolders::Lookup incomplete = missing;
    incomplete.problem = ModelFolders::Problem::incomplete;
    incomplete.problemFolder = "/opt/kr/share/kestrel-room/Models/asr";
    incomplete.problemFiles = {"model.safetensors"};
    ModelFolders::Lookup present = missing;
    present.problem = ModelFolders::Problem::none;
    present.folder = "/data/KestrelRoom/Models/asr";
    struct Case {
        ModelFolders::Lookup lookup;
        QString failure;
        QString expected;
    };
    const Case cases[] = {
        {missing, "the speech model folder does not exist",
         "The speech model (“asr”) is not installed; it was looked for in "
         "/opt/kr/share/kestrel-room/Models/asr and /data/KestrelRoom/Models/asr. Run "
         "scripts/models to install it."},
        {incomplete, "no model folder",
         "The speech model (“asr”) in /opt/kr/share/kestrel-room/Models/asr is incomplete: "
         "model.safetensors missing. Run scripts/models to install it."},
        // A folder that fails to load: the loader's reason names the file.
        {present, "model.safetensors: header length 9999999 exceeds the file.",
         "The speech model (“asr”) in /data/KestrelRoom/Models/asr could not be loaded: "
         "model.safetensors: header length 9999999 exceeds the file. Run scripts/models to "
         "install it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        speechModel = c.lookup;
        transcriber->failPrepare(
            std::make_exception_ptr(TranscriptionError::modelLoadFailed(c.failure)));
        make();
        startLive();
        EXPECT_EQ(model->lastError().value_or(QString()).toStdString(),
                  (base + c.expected).toStdString());
        stopAndWait();
        model.reset();
        backends.clear();
    }
}

TEST_F(RecordingRun, AFailedLiveStartLeavesNoFileAndRunsTheStartedHookOnce) {
    make();
    // A recording before, so that its address must survive the failed start.
    startLive();
    deliver(tone(1));
    stopAndWait();
    const auto previous = model->lastRecordingPath();
    ASSERT_TRUE(previous);
    const size_t filesBefore = recordings().size();
    const int startedBefore = hooks.started;

    backend().setStartScript(
        [](int) { return std::make_exception_ptr(CaptureBackendError::noCaptureContent()); });
    run(model->start());
    EXPECT_EQ(model->state(), CaptureState::idle);
    EXPECT_EQ(model->lastError(), CaptureViewModel::couldNotStartMessage());
    EXPECT_TRUE(model->lastError()->contains(QStringLiteral("Privacy")));
    EXPECT_EQ(hooks.started, startedBefore + 1);
    EXPECT_EQ(recordings().size(), filesBefore) << "the new file is removed";
    EXPECT_EQ(model->lastRecordingPath(), previous);
    EXPECT_TRUE(model->transcript().isEmpty()) << "the fields were reset before the attempt";
    EXPECT_FALSE(Access{*model}.watchdogRunning());
    EXPECT_FALSE(Access{*model}.wakeObserverInstalled());
    EXPECT_FALSE(Access{*model}.isStarting());
    EXPECT_EQ(hooks.ended.size(), 1u);
}

TEST_F(RecordingRun, SilenceStopsALiveRecordingOnceAndALoudFrameCountsAgain) {
    defaults->set(CaptureViewModel::autoStopSilenceKey, 30.0);
    make();
    startLive();
    deliverInChunks(silence(29.5));
    std::vector<float> click = silence(0.5);
    std::fill(click.begin() + 100, click.begin() + 420, 0.3f); // one loud 20 ms frame
    deliverInChunks(click);
    deliverInChunks(silence(20));
    pump(30);
    EXPECT_EQ(model->state(), CaptureState::running) << "the loud frame started the count again";
    deliverInChunks(silence(9));
    pump(30);
    EXPECT_EQ(model->state(), CaptureState::running) << "29.5 s of silence since the loud frame";
    // The stop comes within this second; what arrives after it is not taken.
    for (int i = 0; i < 10; ++i)
        backend().deliver(silence(0.15));
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::idle; }));
    ASSERT_TRUE(processEventsUntil([&] { return !model->isWrappingUp(); }));
    pump(30);
    EXPECT_EQ(hooks.ended.size(), 1u) << "one stop, reported once";
}

TEST_F(RecordingRun, SilenceNeverStopsARecordingWhenTheSettingIsZero) {
    defaults->set(CaptureViewModel::autoStopSilenceKey, 0.0);
    make();
    startLive();
    for (int i = 0; i < 4; ++i)
        deliverInChunks(silence(30));
    pump(30);
    EXPECT_EQ(model->state(), CaptureState::running);
}

TEST_F(RecordingRun, SnapshotsFollowCommittedProgressAtMostOncePerInterval) {
    make();
    startLive();
    // The first audio makes the pending session at once.
    deliver(silence(0.5));
    ASSERT_TRUE(processEventsUntil([&] { return hooks.advanced.size() == 1u; }));
    EXPECT_TRUE(hooks.advanced[0].transcript.isEmpty());
    EXPECT_EQ(hooks.advanced[0].audioPath, model->lastRecordingPath());
    auto update = [&](double committed, QString text, double end) {
        std::vector<TranscriptSpan> spans;
        if (!text.isEmpty())
            spans.emplace_back(std::move(text), end - 1, end);
        run(Access{*model}.applyUpdate(TranscriptUpdate(end - 1, std::move(spans), committed)));
    };
    // Progress, with text or without, within the interval reports nothing.
    update(3, QString(), 3);
    EXPECT_EQ(hooks.advanced.size(), 1u);
    advanceInSteps(*clock, 4s);
    update(5, QStringLiteral("Hello there."), 5);
    EXPECT_EQ(hooks.advanced.size(), 1u) << "4 s after the last";

    // Revising uncommitted text, or committing less, reports nothing.
    advanceInSteps(*clock, 10s);
    update(5, QStringLiteral("Hello everyone."), 6);
    update(4, QStringLiteral("Hello everyone!"), 6);
    EXPECT_EQ(hooks.advanced.size(), 1u);
    EXPECT_EQ(Access{*model}.committedThrough(), 5) << "never moves back";
    update(8, QStringLiteral("Welcome."), 8);
    EXPECT_EQ(hooks.advanced.size(), 1u) << "14 s after the last";

    // The interval passes without new text: the snapshot is taken anyway.
    advanceInSteps(*clock, 5s);
    ASSERT_EQ(hooks.advanced.size(), 2u) << "15 s after the first";
    EXPECT_DOUBLE_EQ(hooks.advanced[1].duration, 15) << "the recorded time so far";
    EXPECT_EQ(hooks.advanced[1].transcript, model->transcript());
    update(11, QStringLiteral("Let's begin."), 11);
    EXPECT_EQ(hooks.advanced.size(), 2u) << "just after the last";
    advanceInSteps(*clock, 10s);
    update(14, QStringLiteral("First item."), 14);
    EXPECT_EQ(hooks.advanced.size(), 2u) << "10 s after the last";
    advanceInSteps(*clock, 5s);
    ASSERT_EQ(hooks.advanced.size(), 3u) << "15 s after the last";
    EXPECT_EQ(hooks.advanced[2].transcript, model->transcript());
    for (size_t i = 1; i < hooks.advancedAt.size(); ++i)
        EXPECT_GE(hooks.advancedAt[i] - hooks.advancedAt[i - 1], 15.0);
    EXPECT_EQ(model->committedTranscript(), model->transcript());
}

TEST_F(RecordingRun, ARecordingWithoutWordsIsSnapshotOnTheIntervalExceptWhilePaused) {
    transcriber->failPrepare(
        std::make_exception_ptr(TranscriptionError::modelLoadFailed(QStringLiteral("no model"))));
    make();
    startLive();
    deliverInChunks(tone(2));
    ASSERT_TRUE(processEventsUntil([&] { return hooks.advanced.size() == 1u; }))
        << "the pending session exists from the first audio";
    EXPECT_TRUE(hooks.advanced[0].transcript.isEmpty());
    EXPECT_EQ(hooks.advanced[0].audioPath, model->lastRecordingPath());
    EXPECT_DOUBLE_EQ(hooks.advanced[0].duration, 0);
    advanceInSteps(*clock, 14s);
    EXPECT_EQ(hooks.advanced.size(), 1u) << "the first interval has not passed";
    advanceInSteps(*clock, 1s);
    ASSERT_EQ(hooks.advanced.size(), 2u) << "and then on the interval";
    EXPECT_TRUE(hooks.advanced[1].transcript.isEmpty());
    EXPECT_DOUBLE_EQ(hooks.advanced[1].duration, 15);

    // Paused time neither counts nor snapshots.
    run(model->pause());
    ASSERT_EQ(model->state(), CaptureState::paused);
    advanceInSteps(*clock, 40s);
    EXPECT_EQ(hooks.advanced.size(), 2u);
    run(model->resume());
    advanceInSteps(*clock, 15s);
    ASSERT_EQ(hooks.advanced.size(), 3u);
    EXPECT_DOUBLE_EQ(hooks.advanced[2].duration, 30) << "recorded time, pauses left out";
    stopAndWait();
    EXPECT_EQ(hooks.advanced.size(), 3u);
    ASSERT_EQ(hooks.ended.size(), 1u);
}

TEST_F(RecordingRun, ARecordingThatCapturedNothingLeavesNoSessionBehind) {
    make();
    startLive();
    advanceInSteps(*clock, 40s);
    EXPECT_TRUE(hooks.advanced.empty()) << "nothing to keep";
    const auto recordingPath = model->lastRecordingPath();
    ASSERT_TRUE(recordingPath);
    stopAndWait();
    EXPECT_TRUE(hooks.ended.empty());
    EXPECT_FALSE(QFile::exists(*recordingPath));
}

TEST_F(RecordingRun, RecordingsAndTheirFolderAreTheOwnersAlone) {
    const mode_t before = ::umask(022);
    make();
    startLive();
    deliver(tone(1));
    stopAndWait();
    ::umask(before);
    ASSERT_EQ(hooks.ended.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(recordingsDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(*hooks.ended[0].audioPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RecordingRun, AFolderThatCannotBeWrittenIsSaidAndNothingIsRecordedElsewhere) {
    // A file stands where the data folder should be; as another user, a
    // folder without write permission does the same.
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("data")), "not a folder"));
    struct Case {
        QString folder;
        int error;
    };
    std::vector<Case> cases{{dir.filePath(QStringLiteral("data/KestrelRoom/Recordings")), ENOTDIR}};
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ASSERT_EQ(::mkdir(QFile::encodeName(locked).constData(), 0500), 0);
        cases.push_back({locked, EACCES});
    }
    const QStringList inTemp = QDir(QDir::tempPath()).entryList({QStringLiteral("*.wav")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        recordingsDir = c.folder;
        make();
        run(model->start());
        EXPECT_EQ(model->state(), CaptureState::idle);
        EXPECT_EQ(model->lastError(),
                  QStringLiteral("Kestrel Room cannot write to %1: %2")
                      .arg(c.folder, QString::fromLocal8Bit(std::strerror(c.error))));
        EXPECT_FALSE(model->lastRecordingPath());
        EXPECT_TRUE(hooks.ended.empty());
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("*.wav")}), inTemp)
            << "nothing went to the temporary folder";
        model.reset();
        backends.clear();
    }
}

TEST_F(RecordingRun, TheDetectedLanguageIsTheMostReportedWithTiesToTheFirst) {
    make();
    startLive();
    double t = 0;
    auto heard = [&](const char* language) {
        ScriptedReading r;
        r.language = QString::fromLatin1(language);
        transcriber->enqueue(r);
        transcriber->transcribe(std::vector<float>(160, 0.1f), {}).waitForFinished();
        t += 1;
        run(Access{*model}.applyUpdate(
            TranscriptUpdate(t - 1, {TranscriptSpan(QStringLiteral("x"), t - 1, t)}, t)));
    };
    for (const char* l : {"fr", "de", "fr", "de", "fr", "de"})
        heard(l);
    EXPECT_EQ(model->detectedLanguage(), "fr") << "3:3 keeps the first reported";
    heard("de");
    EXPECT_EQ(model->detectedLanguage(), "de");
    EXPECT_EQ(Access{*model}.votes().votes(QStringLiteral("de")), 4);
}

TEST_F(RecordingRun, TheFailingMessageNeitherReplacesNorClearsAnotherOne) {
    make();
    Access a{*model};
    const QString& failing = CaptureViewModel::transcriptionFailingMessage();
    a.noteTranscription(true);
    EXPECT_EQ(model->lastError(), failing);
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::failing);
    a.noteTranscription(false);
    EXPECT_FALSE(model->lastError());
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::healthy);

    const QString other = QStringLiteral("Couldn't pause the recording. Try again.");
    a.setLastError(other);
    a.noteTranscription(true);
    EXPECT_EQ(model->lastError(), other);
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::failing)
        << "the state is kept whatever message is shown";
    a.noteTranscription(false);
    EXPECT_EQ(model->lastError(), other);

    // Only the transcription's own report is taken back, not a message that
    // reads the same.
    a.setLastError(failing);
    a.noteTranscription(false);
    EXPECT_EQ(model->lastError(), failing);
}

TEST_F(RecordingRun, PersistentTranscriptionFailuresShowAMessageUntilAPassSucceeds) {
    make();
    const auto error =
        std::make_exception_ptr(TranscriptionError::transcriptionFailed(QStringLiteral("x")));
    transcriber->failTranscriptions(error, -1);
    startLive();
    const QString& failing = CaptureViewModel::transcriptionFailingMessage();
    // Refine passes back off after each failure (15 s, then 30 s, then 60 s of
    // audio); the third failure in a row shows the message.
    for (int i = 0; i < 110; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return model->lastError() == failing; }));
    const qsizetype textBefore = model->transcript().size();

    // The next refine comes after 120 s more; it succeeds.
    transcriber->failTranscriptions(nullptr, 0);
    for (int i = 0; i < 125; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return !model->lastError(); }))
        << "the first good pass clears it";
    EXPECT_GT(model->transcript().size(), textBefore) << "text resumes after the gap";
}

TEST_F(RecordingRun, AnEmptyRecordingIsDeletedAndOneWithOnlyAudioIsReported) {
    make();
    // Audio without speech: no transcript, but a readable file.
    startLive();
    deliverInChunks(silence(2));
    stopAndWait();
    ASSERT_EQ(hooks.ended.size(), 1u);
    EXPECT_TRUE(hooks.ended[0].transcript.isEmpty());
    ASSERT_TRUE(hooks.ended[0].audioPath);
    EXPECT_TRUE(QFile::exists(*hooks.ended[0].audioPath));

    // Nothing captured at all: the file goes and nobody hears of it.
    startLive();
    const QString empty = *model->lastRecordingPath();
    stopAndWait();
    EXPECT_EQ(hooks.ended.size(), 1u);
    EXPECT_FALSE(QFile::exists(empty));
}

TEST_F(RecordingRun, AStopAfterTheEndReportsNothingAgain) {
    make();
    startLive();
    deliverInChunks(tone(2));
    stopAndWait();
    ASSERT_EQ(hooks.ended.size(), 1u);
    // A late stop (an auto-stop queued before the user's own stop ended).
    run(model->stop());
    pump(20);
    EXPECT_EQ(hooks.ended.size(), 1u);
    EXPECT_FALSE(model->lastError());
    EXPECT_FALSE(model->transcript().isEmpty()) << "the finished recording stays on view";
}

TEST_F(RecordingRun, NoRecordingStartsWhileAnUnsavedSessionWaits) {
    make();
    bool pending = true;
    model->pendingSessionWaits = [&] { return pending; };
    run(model->start());
    EXPECT_EQ(model->state(), CaptureState::idle);
    run(model->importAudioFile(dir.filePath(QStringLiteral("any.wav"))));
    EXPECT_FALSE(model->isImporting());
    EXPECT_EQ(hooks.started, 0);
    EXPECT_EQ(backend().startCalls(), 0);
    EXPECT_TRUE(recordings().empty());
    pending = false;
    startLive();
}

TEST_F(RecordingRun, PauseAndResumeMoveTheStateAndFailuresOnlyShowAMessage) {
    make();
    run(model->pause());
    EXPECT_EQ(model->lastError(), "Couldn't pause the recording. Try again.");
    run(model->resume());
    EXPECT_EQ(model->lastError(), "Couldn't resume the recording. Try again.");
    EXPECT_EQ(model->state(), CaptureState::idle);

    startLive();
    EXPECT_FALSE(model->lastError()) << "a start clears the message";
    deliver(tone(1));
    model->session().silenceRun.seconds = 20;
    run(model->pause());
    EXPECT_EQ(model->state(), CaptureState::paused);
    EXPECT_FALSE(model->offersPause());
    EXPECT_FALSE(awake->held);
    EXPECT_FALSE(Access{*model}.watchdogRunning());
    // Chunks that arrive while paused are dropped by the controller.
    ASSERT_TRUE(backend().deliver(tone(1)));
    pump(20);
    run(model->resume());
    EXPECT_EQ(model->state(), CaptureState::running);
    EXPECT_EQ(model->session().silenceRun.seconds, 0) << "silence before the pause does not count";
    EXPECT_TRUE(awake->held);
    EXPECT_TRUE(Access{*model}.watchdogRunning());
    EXPECT_EQ(backend().pauseCalls(), 1);
    EXPECT_EQ(backend().resumeCalls(), 1);
    stopAndWait();
    EXPECT_EQ(soxi(*model->lastRecordingPath()).samples, 16000) << "nothing recorded while paused";
}

TEST_F(RecordingRun, TheComputerIsKeptAwakeExactlyWhileRecordingOrTheUserIsTold) {
    make();
    startLive();
    EXPECT_TRUE(awake->held);
    EXPECT_FALSE(model->lastError());
    run(model->pause());
    EXPECT_FALSE(awake->held);
    run(model->resume());
    EXPECT_TRUE(awake->held);
    stopAndWait();
    EXPECT_FALSE(awake->held);
    EXPECT_EQ(awake->begins, 2);
    EXPECT_EQ(awake->ends, 2);

    // Refused: the recording goes on, and says the computer may sleep.
    awake->refused = true;
    startLive();
    EXPECT_EQ(model->state(), CaptureState::running);
    EXPECT_EQ(model->lastError(), CaptureViewModel::mayFallAsleepMessage());
    deliver(tone(1));
    run(model->pause());
    EXPECT_FALSE(model->lastError()) << "nothing is recorded that sleep could cut";
    run(model->resume());
    EXPECT_EQ(model->lastError(), CaptureViewModel::mayFallAsleepMessage());
    stopAndWait();
    EXPECT_EQ(soxi(*model->lastRecordingPath()).samples, 16000) << "the recording went on";
    EXPECT_FALSE(model->lastError()) << "the warning ends with the recording";

    // Another message that the recording left stays after it.
    startLive();
    ASSERT_EQ(model->lastError(), CaptureViewModel::mayFallAsleepMessage());
    deliver(tone(1));
    CaptureViewModelTestAccess{*model}.setLastError(QStringLiteral("Something else."));
    stopAndWait();
    EXPECT_EQ(model->lastError(), QStringLiteral("Something else."));
}

TEST_F(RecordingRun, TheFinishedSessionIsClearedOrRestoredOnlyWhileIdle) {
    make();
    startLive();
    deliverInChunks(tone(2));
    model->clearFinishedSession();
    model->restoreFinishedSession(QStringLiteral("other"), {0}, std::nullopt, Date{5}, 99,
                                  QStringLiteral("it"));
    EXPECT_NE(model->transcript(), "other");
    stopAndWait();
    EXPECT_FALSE(model->transcript().isEmpty());

    model->clearFinishedSession();
    EXPECT_TRUE(model->transcript().isEmpty());
    EXPECT_FALSE(model->lastRecordingPath());
    EXPECT_EQ(model->lastDuration(), 0);
    EXPECT_FALSE(model->startedAt());
    EXPECT_FALSE(model->detectedLanguage());

    model->restoreFinishedSession(QStringLiteral("Restored text."), {0, 12},
                                  QStringLiteral("/r.wav"), Date{1000}, 42, QStringLiteral("de"));
    EXPECT_EQ(model->transcript(), "Restored text.");
    EXPECT_EQ(model->committedTranscript(), "Restored text.");
    EXPECT_EQ(model->paragraphStarts(), (std::vector<double>{0, 12}));
    EXPECT_EQ(model->lastDuration(), 42);
    EXPECT_EQ(Access{*model}.committedThrough(), 42);
    EXPECT_EQ(model->lastRecordingPath(), "/r.wav");
    EXPECT_EQ(model->startedAt(), Date{1000});
    EXPECT_EQ(model->detectedLanguage(), "de");
    const kr::session::SessionSnapshot shown = model->currentSnapshot();
    EXPECT_EQ(shown.duration, 42);
    EXPECT_EQ(shown.startedAt, Date{1000});
}

TEST_F(RecordingRun, TheModelMayGoAwayWhileARecordingRuns) {
    make();
    startLive();
    deliver(tone(3));
    const QString recordingPath = *model->lastRecordingPath();
    model.reset();
    advanceInSteps(*clock, 5s);
    pump(50);
    EXPECT_TRUE(hooks.ended.empty());
    // The capture was stopped with the model: its file is complete.
    EXPECT_EQ(soxi(recordingPath).samples, 48000);
}

TEST_F(RecordingRun, AFullDiskIsSaidAtOnceAndTheRecordingGoesOn) {
    make();
    startLive();
    // Files of this process may hold one second of audio (the write fails with
    // EFBIG, not a signal), as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit cap = old;
    cap.rlim_cur = 44 + 32000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
    for (int i = 0; i < 3; ++i)
        deliver(tone(1));
    // The cap holds until every second has been written (or failed to be),
    // not only until the first failure is said.
    const bool said = processEventsUntil([&] {
        return model->lastError() == CaptureViewModel::recordingWriteFailedMessage() &&
               Access{*model}.capturedSamples() == 48000;
    });
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(said);
    EXPECT_EQ(model->state(), CaptureState::running) << "transcription goes on";
    stopAndWait();
    ASSERT_EQ(hooks.ended.size(), 1u);
    EXPECT_EQ(soxi(*hooks.ended[0].audioPath).samples, 16000) << "what fitted is kept";
    EXPECT_EQ(model->lastError(), CaptureViewModel::recordingWriteFailedMessage());
}

TEST_F(RecordingRun, TheBacklogIsWhatTheTranscriptionHasNotTakenYet) {
    make();
    EXPECT_EQ(model->transcriptionBacklogSeconds(), 0);
    std::atomic<bool> hold{false};
    transcriber->setOnTranscribe([&](size_t) {
        for (int i = 0; i < 10000 && hold.load(); ++i)
            QThread::msleep(1);
    });
    startLive();
    hold = true;
    for (int i = 0; i < 20; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() > 10; }));
    hold = false;
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() == 0; }));
    stopAndWait();
    EXPECT_EQ(model->transcriptionBacklogSeconds(), 0);
}

TEST_F(RecordingRun, ATranscriptPastARefineWindowBehindSaysSoUntilItCatchesUpAndAfterStop) {
    using Kind = kr::session::TranscriptLag::Kind;
    make();
    std::atomic<bool> hold{false};
    transcriber->setOnTranscribe([&](size_t) {
        for (int i = 0; i < 20000 && hold.load(); ++i)
            QThread::msleep(1);
    });
    startLive();
    hold = true;
    // A minute: the run takes the first refine interval before it is held,
    // and the rest is past the refine window and past what the backlog holds
    // in memory, so its end comes back from the recording file.
    for (int i = 0; i < 60; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return Access{*model}.capturedSamples() == 60 * 16000; }));
    advanceInSteps(*clock, 1s);
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptLag().kind == Kind::behind; }));
    EXPECT_GT(model->transcriptLag().seconds, 30);
    EXPECT_EQ(model->transcriptLagText(),
              CaptureViewModel::lagText(
                  kr::session::TranscriptLag::behind(model->transcriptLag().seconds)));
    EXPECT_TRUE(model->transcriptLagText()->contains(
        CaptureStatus::elapsedText(model->transcriptLag().seconds)))
        << model->transcriptLagText()->toStdString();

    hold = false;
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptLag().kind == Kind::caughtUp; }));
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() == 0; }));
    EXPECT_EQ(model->transcriptLag().kind, Kind::caughtUp) << "said until it trails again";

    // Behind again, then stopped: the rest is transcribed, and said to be.
    hold = true;
    for (int i = 0; i < 60; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() > 30; }));
    auto stopping = model->stop();
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptLag().kind == Kind::finishing; }));
    EXPECT_GT(model->transcriptLag().seconds, 0);
    hold = false;
    run(std::move(stopping));
    EXPECT_EQ(model->transcriptLag().kind, Kind::none);
    EXPECT_FALSE(model->transcriptLagText());
    ASSERT_EQ(hooks.ended.size(), 1u);
    EXPECT_EQ(soxi(*hooks.ended[0].audioPath).samples, 120 * 16000);
    EXPECT_GE(Access{*model}.committedThrough(), 119) << "all of it was transcribed";
}

TEST_F(RecordingRun, ObservedFieldsNotifyOnlyOnChange) {
    make();
    QSignalSpy state(model.get(), &CaptureViewModel::stateChanged);
    QSignalSpy elapsed(model.get(), &CaptureViewModel::elapsedChanged);
    QSignalSpy health(model.get(), &CaptureViewModel::captureHealthChanged);
    startLive();
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(health.count(), 0) << "healthy already";
    const int ticks = elapsed.count();
    pump(50); // the clock task runs, but time stands still
    EXPECT_EQ(elapsed.count(), ticks);
    advanceInSteps(*clock, 1s, 500ms);
    EXPECT_EQ(elapsed.count(), ticks + 2);
}

} // namespace
