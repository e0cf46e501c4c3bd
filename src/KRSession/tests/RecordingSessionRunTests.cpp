// A live recording from start to stop over a scripted backend and recognizer,
// with the real controller and WAV writer: what is recorded, transcribed and
// reported, and what happens when parts fail, as the session's typed notices.
#include "SessionTestSupport.h"

#include <KRCore/Settings.h>
#include <KRPersistence/FileSessionStore.h>
#include <KRPersistence/SharedSessionStore.h>
#include <KRSession/PendingSession.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kr;

namespace kr::test {
namespace {

using transcription::TranscriptionError;
using transcription::TranscriptSpan;
using transcription::TranscriptUpdate;
using Kind = session::RecordingNotice::Kind;

// The helpers serve tests that drive two independent inputs: audio goes in by sample count, while
// time stands still until a test advances the scripted clock. Silence and file lengths therefore
// follow the samples delivered, and durations and snapshot intervals follow the clock.
class RecordingRun : public SessionFixture {
protected:
    // What the session has to tell the user, by kind; none when it says
    // nothing.
    std::optional<Kind> said() const {
        const auto& notice = model->notice();
        // A notice can be present and still blank. Both cases count as nothing said, so a test
        // that empties the message with blank words reads none here.
        if (!notice || notice->isBlank())
            return std::nullopt;
        return notice->kind;
    }

    // Delivers audio in uneven chunks, as a sound server does.
    void deliverInChunks(const std::vector<float>& samples) {
        size_t at = 0;
        // The sizes alternate between 700 and 2300 samples, neither a multiple of a 20 ms frame
        // (320 samples), so frames straddle chunk borders. Half a second, 8000 samples, goes out
        // as 700, 2300, 700, 2300, 700 and a last 1300. An empty vector delivers nothing.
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
    EXPECT_EQ(reports.started, 1);
    EXPECT_TRUE(transcriber->isPrepared());
    // A missing path becomes an empty string, which fails the next assertion instead of
    // dereferencing an empty optional. The slash in that assertion rules out a sibling folder
    // whose name merely begins like the recordings folder.
    const QString recordingPath = model->lastRecordingPath().value_or(QString());
    ASSERT_TRUE(recordingPath.startsWith(recordingsDir + QLatin1Char('/')))
        << recordingPath.toStdString();

    std::vector<float> speech;
    // Five rounds of 1.5 s tone and 0.5 s silence make 10 s, or 160000 samples, to match the 10 s
    // the clock is advanced below.
    for (int i = 0; i < 5; ++i) {
        const auto on = tone(1.5);
        const auto off = silence(0.5);
        speech.insert(speech.end(), on.begin(), on.end());
        speech.insert(speech.end(), off.begin(), off.end());
    }
    deliverInChunks(speech);
    // Delivering audio did not move the clock. Without this step the elapsed time and the reported
    // duration would stay at 0, although the file already has its samples.
    advanceInSteps(*clock, 10s);
    EXPECT_EQ(model->elapsed(), 10);
    stopAndWait();

    ASSERT_EQ(reports.ended.size(), 1u);
    const kr::session::SessionSnapshot& s = reports.ended[0];
    EXPECT_TRUE(reports.wrappingUpAtEnd[0]) << "the end is reported before the stop is over";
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
    // The count has to match to the sample, so a chunk that is lost, doubled or padded at a border
    // shows up here.
    EXPECT_EQ(info.samples, int64_t(speech.size()));
}

// The session goes (the application ends) while a pass of the recognizer is
// in hand: the recognizer is asked nothing more, neither for the rest of the
// audio nor for a final pass, so no transcription outlives the process's
// objects (a final pass once began after them, and waited on a thread pool
// that was gone).
TEST_F(RecordingRun, ASessionThatGoesAsksTheRecognizerNothingMore) {
    make();
    // Shared with the transcriber's thread, which goes on after the session.
    auto hold = std::make_shared<std::atomic<bool>>(false);
    auto asked = std::make_shared<std::atomic<int>>(0);
    transcriber->setOnTranscribe([hold, asked](size_t) {
        ++*asked;
        // The wait is bounded at 30000 sleeps of 1 ms, so a test that ends early while the hold is
        // set cannot block the recognizer's thread for good.
        for (int i = 0; i < 30000 && hold->load(); ++i)
            QThread::msleep(1);
    });
    startLive();
    *hold = true;
    // No audio has been delivered yet and the hold is already set, so a count above this one means
    // a pass that began on the audio below and is now being held.
    const int before = asked->load();
    for (int i = 0; i < 40; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return asked->load() > before; })) << "no pass began";
    const int inHand = asked->load();
    // The session is destroyed while that pass is still blocked, and the hold is released
    // afterwards. The pass thus finishes into a session that is already gone, which is the moment
    // when a further request could slip out.
    model.reset();
    *hold = false;
    // That something does not happen can only be seen by waiting: these rounds give both the event
    // loop and the recognizer's thread time to start another pass if one were queued.
    for (int i = 0; i < 10; ++i) {
        pump(50);
        QThread::msleep(20);
    }
    EXPECT_EQ(asked->load(), inHand) << "the recognizer was asked after the session went";
}

TEST_F(RecordingRun, ASecondStartWhileTheFirstIsUnderWayDoesNothing) {
    make();
    backend().holdStarts(true);
    auto first = model->start();
    // The first start must have reached the backend before the second is made, or the two might
    // not overlap.
    ASSERT_TRUE(processEventsUntil([&] { return backend().heldStartCount() == 1; }));
    auto second = model->start();
    EXPECT_TRUE(second.isReady()) << "returns at once";
    // The held start is released before the first task is waited for. In the other order the wait
    // would depend on a start that nobody lets go.
    backend().releaseHeldStarts();
    run(std::move(first));
    ASSERT_EQ(model->state(), CaptureState::running);
    // This gives a second start that was merely postponed the chance to show itself before the
    // calls are counted.
    pump(30);
    EXPECT_EQ(backend().startCalls(), 1);
    EXPECT_EQ(reports.started, 1);
    EXPECT_EQ(recordings().size(), 1u);

    // Starting again while running or paused resets nothing.
    deliver(tone(1));
    const auto recordingPath = model->lastRecordingPath();
    // This start meets a running recording and the one after the pause meets a paused one. A reset
    // in either would show as a new path, a second file or a second call to the backend.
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
    // The table is the full product of two sources and two settings, so it also shows that the
    // isolation setting has no effect on system audio.
    const Case cases[] = {
        {AudioSource::system, false, false},
        {AudioSource::system, true, false},
        {AudioSource::microphone, false, false},
        {AudioSource::microphone, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.source).toStdString() + (c.isolation ? " isolated" : ""));
        // The settings are stored before the session is made, so the case holds whether they are
        // read on construction or at the start.
        defaults->set(settings::audioSource.key(), rawValue(c.source));
        defaults->set(settings::voiceIsolation.key(), c.isolation);
        make();
        startLive();
        EXPECT_EQ(Access{*model}.runIsGated(), c.gated);
        stopAndWait();
        model.reset();
        backends.clear();
    }
}

TEST_F(RecordingRun, WithoutASpeechModelTheWholeRecordingIsKeptWithAMessage) {
    // The failure is scripted before the start because that is when the model is prepared.
    transcriber->failPrepare(
        std::make_exception_ptr(TranscriptionError::modelLoadFailed(QStringLiteral("no model"))));
    make();
    startLive();
    EXPECT_EQ(said(), Kind::speechModelUnavailable);
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::unavailable);
    deliverInChunks(tone(5));
    stopAndWait();
    EXPECT_TRUE(model->transcript().isEmpty());
    EXPECT_TRUE(transcriber->transcriptions().empty());
    ASSERT_EQ(reports.ended.size(), 1u) << "audio without a transcript is still a recording";
    // Five seconds at 16000 samples a second are 80000: the file is complete although no sample
    // was transcribed.
    EXPECT_EQ(soxi(*reports.ended[0].audioPath).samples, 80000);
    // The message outlives the stop, since it still explains why the finished recording has no
    // text. The warning about sleep, by contrast, ends with its recording.
    EXPECT_EQ(said(), Kind::speechModelUnavailable);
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
    const int startedBefore = reports.started;

    // The script ignores its argument and fails whichever call it is given, so trying again would
    // not turn this start into a success.
    backend().setStartScript(
        [](int) { return std::make_exception_ptr(CaptureBackendError::noCaptureContent()); });
    run(model->start());
    EXPECT_EQ(model->state(), CaptureState::idle);
    EXPECT_EQ(said(), Kind::couldNotStart);
    // The hook counts attempts, not recordings that run: a start that fails in the backend is
    // counted, while one refused because of an unsaved session is not.
    EXPECT_EQ(reports.started, startedBefore + 1);
    EXPECT_EQ(recordings().size(), filesBefore) << "the new file is removed";
    EXPECT_EQ(model->lastRecordingPath(), previous);
    EXPECT_TRUE(model->transcript().isEmpty()) << "the fields were reset before the attempt";
    // What a start sets up has to be taken down again when it fails. The single end report below
    // is still the one of the earlier recording; the failed attempt adds none.
    EXPECT_FALSE(Access{*model}.watchdogRunning());
    EXPECT_FALSE(Access{*model}.wakeObserverInstalled());
    EXPECT_FALSE(Access{*model}.isStarting());
    EXPECT_EQ(reports.ended.size(), 1u);
}

TEST_F(RecordingRun, SilenceStopsALiveRecordingOnceAndALoudFrameCountsAgain) {
    defaults->set(settings::autoStopSilence.key(), 30.0);
    make();
    startLive();
    deliverInChunks(silence(29.5));
    // Half a second with samples 100 to 419 loud. That leaves 7580 quiet samples, about 0.47 s,
    // after the loud part, and the new count of silence begins with them.
    std::vector<float> click = silence(0.5);
    std::fill(click.begin() + 100, click.begin() + 420, 0.3f); // one loud 20 ms frame
    deliverInChunks(click);
    // The new count is now about 20.47 s. Had the loud frame not reset it, the total would be 50 s
    // and the recording would have stopped long before.
    deliverInChunks(silence(20));
    pump(30);
    EXPECT_EQ(model->state(), CaptureState::running) << "the loud frame started the count again";
    // This brings the count to 0.47 + 20 + 9 = 29.47 s, just short of the 30 s limit.
    deliverInChunks(silence(9));
    pump(30);
    EXPECT_EQ(model->state(), CaptureState::running) << "29.5 s of silence since the loud frame";
    // The stop comes within this second; what arrives after it is not taken.
    for (int i = 0; i < 10; ++i)
        backend().deliver(silence(0.15));
    // The limit is passed on the fourth of those chunks (29.47 + 4 × 0.15 = 30.07 s). The later
    // ones arrive with the limit already exceeded and must not cause a second stop.
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == CaptureState::idle; }));
    // The state turns idle before the stop has done all its work, so the end report can be counted
    // only once the wrapping up is over too.
    ASSERT_TRUE(processEventsUntil([&] { return !model->isWrappingUp(); }));
    pump(30);
    EXPECT_EQ(reports.ended.size(), 1u) << "one stop, reported once";
}

TEST_F(RecordingRun, SilenceNeverStopsARecordingWhenTheSettingIsZero) {
    defaults->set(settings::autoStopSilence.key(), 0.0);
    make();
    startLive();
    // Two minutes in all, four times the limit that the test above uses, so a zero read as a short
    // or a default limit of that size would stop the recording.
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
    ASSERT_TRUE(processEventsUntil([&] { return reports.advanced.size() == 1u; }));
    EXPECT_TRUE(reports.advanced[0].transcript.isEmpty());
    EXPECT_EQ(reports.advanced[0].audioPath, model->lastRecordingPath());
    // Hands the session a result directly, without the recognizer, so that committed time and text
    // can be chosen freely. The text becomes one span over the last second before the end: an end
    // of 5 gives a span from 4 to 5. Empty text gives no span, only progress.
    auto update = [&](double committed, QString text, double end) {
        std::vector<TranscriptSpan> spans;
        if (!text.isEmpty())
            spans.emplace_back(std::move(text), end - 1, end);
        run(Access{*model}.applyUpdate(TranscriptUpdate(end - 1, std::move(spans), committed)));
    };
    // Progress, with text or without, within the interval reports nothing.
    update(3, QString(), 3);
    EXPECT_EQ(reports.advanced.size(), 1u);
    advanceInSteps(*clock, 4s);
    update(5, QStringLiteral("Hello there."), 5);
    EXPECT_EQ(reports.advanced.size(), 1u) << "4 s after the last";

    // Revising uncommitted text, or committing less, reports nothing.
    advanceInSteps(*clock, 10s);
    // Committed time stays at 5 while the text ends at 6, so its span lies beyond what is
    // committed and may still change. The next call goes back to 4, which must not lower the mark
    // already reached.
    update(5, QStringLiteral("Hello everyone."), 6);
    update(4, QStringLiteral("Hello everyone!"), 6);
    EXPECT_EQ(reports.advanced.size(), 1u);
    EXPECT_EQ(Access{*model}.committedThrough(), 5) << "never moves back";
    // This is real progress, but the clock stands at 14, one second short of the interval. It
    // waits for the next snapshot instead of causing one of its own.
    update(8, QStringLiteral("Welcome."), 8);
    EXPECT_EQ(reports.advanced.size(), 1u) << "14 s after the last";

    // The interval passes without new text: the snapshot is taken anyway.
    advanceInSteps(*clock, 5s);
    // The advance runs from 14 to 19 and the snapshot is taken on the way, at 15. That is why its
    // duration is 15 and not 19, and why the next one falls due at 30.
    ASSERT_EQ(reports.advanced.size(), 2u) << "15 s after the first";
    EXPECT_DOUBLE_EQ(reports.advanced[1].duration, 15) << "the recorded time so far";
    EXPECT_EQ(reports.advanced[1].transcript, model->transcript());
    update(11, QStringLiteral("Let's begin."), 11);
    EXPECT_EQ(reports.advanced.size(), 2u) << "just after the last";
    advanceInSteps(*clock, 10s);
    update(14, QStringLiteral("First item."), 14);
    EXPECT_EQ(reports.advanced.size(), 2u) << "10 s after the last";
    advanceInSteps(*clock, 5s);
    // The clock went from 29 to 34 and so passed 30, where the third snapshot fell due.
    ASSERT_EQ(reports.advanced.size(), 3u) << "15 s after the last";
    EXPECT_EQ(reports.advanced[2].transcript, model->transcript());
    // Starts at 1 because each time is compared with the one before it. This checks the spacing by
    // the times of the reports themselves, not by the steps of the test.
    for (size_t i = 1; i < reports.advancedAt.size(); ++i)
        EXPECT_GE(reports.advancedAt[i] - reports.advancedAt[i - 1], 15.0);
    // The last update committed everything up to the end of its text, so no revisable tail is left
    // and both transcripts agree.
    EXPECT_EQ(model->committedTranscript(), model->transcript());
}

TEST_F(RecordingRun, ARecordingWithoutWordsIsSnapshotOnTheIntervalExceptWhilePaused) {
    // Without a model no text is committed, so the snapshots in this test can come only from the
    // first audio and from the clock.
    transcriber->failPrepare(
        std::make_exception_ptr(TranscriptionError::modelLoadFailed(QStringLiteral("no model"))));
    make();
    startLive();
    deliverInChunks(tone(2));
    ASSERT_TRUE(processEventsUntil([&] { return reports.advanced.size() == 1u; }))
        << "the pending session exists from the first audio";
    EXPECT_TRUE(reports.advanced[0].transcript.isEmpty());
    EXPECT_EQ(reports.advanced[0].audioPath, model->lastRecordingPath());
    // Two seconds of audio were delivered, but the clock has not moved, and the duration comes
    // from the clock.
    EXPECT_DOUBLE_EQ(reports.advanced[0].duration, 0);
    advanceInSteps(*clock, 14s);
    EXPECT_EQ(reports.advanced.size(), 1u) << "the first interval has not passed";
    advanceInSteps(*clock, 1s);
    ASSERT_EQ(reports.advanced.size(), 2u) << "and then on the interval";
    EXPECT_TRUE(reports.advanced[1].transcript.isEmpty());
    EXPECT_DOUBLE_EQ(reports.advanced[1].duration, 15);

    // Paused time neither counts nor snapshots.
    run(model->pause());
    ASSERT_EQ(model->state(), CaptureState::paused);
    // The pause is longer than two intervals, so a snapshot timer that kept running would be
    // noticed.
    advanceInSteps(*clock, 40s);
    EXPECT_EQ(reports.advanced.size(), 2u);
    run(model->resume());
    advanceInSteps(*clock, 15s);
    ASSERT_EQ(reports.advanced.size(), 3u);
    // By the clock 15 + 40 + 15 = 70 s have passed; the duration counts the 15 s on either side of
    // the pause.
    EXPECT_DOUBLE_EQ(reports.advanced[2].duration, 30) << "recorded time, pauses left out";
    stopAndWait();
    // Stopping takes no last snapshot: the final state goes out once, through the end report.
    EXPECT_EQ(reports.advanced.size(), 3u);
    ASSERT_EQ(reports.ended.size(), 1u);
}

TEST_F(RecordingRun, ARecordingThatCapturedNothingLeavesNoSessionBehind) {
    make();
    startLive();
    // Two intervals pass and still there is no snapshot. Time alone does not make a pending
    // session; some audio must have arrived first.
    advanceInSteps(*clock, 40s);
    EXPECT_TRUE(reports.advanced.empty()) << "nothing to keep";
    const auto recordingPath = model->lastRecordingPath();
    // The path must exist while recording, or the check after the stop that the file is gone would
    // have no file to look for.
    ASSERT_TRUE(recordingPath);
    stopAndWait();
    EXPECT_TRUE(reports.ended.empty());
    EXPECT_FALSE(QFile::exists(*recordingPath));
}

TEST_F(RecordingRun, RecordingsAndTheirFolderAreTheOwnersAlone) {
    // Under this mask, files and folders created with the usual modes would come out as 0644 and
    // 0755. The owner-only modes below must therefore have been asked for, and are not a gift of
    // the environment. The mask belongs to the whole process, so it is put back before an
    // assertion can end the test.
    const mode_t before = ::umask(022);
    make();
    startLive();
    deliver(tone(1));
    stopAndWait();
    ::umask(before);
    ASSERT_EQ(reports.ended.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(recordingsDir).constData(), &st), 0);
    // Masking with 07777 drops the file type bits that stat also returns but keeps the set-id and
    // sticky bits, so an unexpected one of those fails the comparison as well.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(*reports.ended[0].audioPath).constData(), &st), 0);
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
    // A regular file stands in the middle of this path, so creating the folders fails with
    // ENOTDIR, whoever runs the test.
    std::vector<Case> cases{{dir.filePath(QStringLiteral("data/KestrelRoom/Recordings")), ENOTDIR}};
    // The superuser is not held back by permission bits: a folder of mode 0500 would be writable
    // and the recording would start. Hence the case is added for other users alone.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ASSERT_EQ(::mkdir(QFile::encodeName(locked).constData(), 0500), 0);
        cases.push_back({locked, EACCES});
    }
    // The names are listed beforehand and compared later, because the shared temporary folder may
    // already hold WAV files from elsewhere.
    const QStringList inTemp = QDir(QDir::tempPath()).entryList({QStringLiteral("*.wav")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        recordingsDir = c.folder;
        make();
        run(model->start());
        EXPECT_EQ(model->state(), CaptureState::idle);
        // Has to hold before the notice is read through its pointer below. The notice carries the
        // folder as its text and the system's wording for the error as its reason.
        ASSERT_EQ(said(), Kind::cannotWrite);
        EXPECT_EQ(model->notice()->text, c.folder);
        EXPECT_EQ(model->notice()->reason, QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_FALSE(model->lastRecordingPath());
        EXPECT_TRUE(reports.ended.empty());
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
    // Each call makes the recognizer report one language and then commits one second of text. The
    // update itself carries no language, so the pass that reports it is finished before the update
    // is applied.
    auto heard = [&](const char* language) {
        ScriptedReading r;
        r.language = QString::fromLatin1(language);
        transcriber->enqueue(r);
        transcriber->transcribe(std::vector<float>(160, 0.1f), {}).waitForFinished();
        t += 1;
        run(Access{*model}.applyUpdate(
            TranscriptUpdate(t - 1, {TranscriptSpan(QStringLiteral("x"), t - 1, t)}, t)));
    };
    // The languages alternate, so the lead changes hands between one ahead and level. At 3:3 the
    // earlier one wins, and the single vote below makes it 4:3 for the other.
    for (const char* l : {"fr", "de", "fr", "de", "fr", "de"})
        heard(l);
    EXPECT_EQ(model->detectedLanguage(), "fr") << "3:3 keeps the first reported";
    heard("de");
    EXPECT_EQ(model->detectedLanguage(), "de");
    EXPECT_EQ(Access{*model}.votes().votes(QStringLiteral("de")), 4);
}

TEST_F(RecordingRun, TheFailingMessageNeitherReplacesNorClearsAnotherOne) {
    make();
    startLive();
    Access a{*model};
    const Kind failing = Kind::transcriptionFailing;
    a.noteTranscription(true);
    EXPECT_EQ(said(), failing);
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::failing);
    a.noteTranscription(false);
    EXPECT_FALSE(said());
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::healthy);

    const auto other = session::RecordingNotice::of(Kind::couldNotPause);
    // With a foreign message on show, a failure changes the health but not the message, and the
    // recovery further down must leave that message alone too.
    a.setNotice(other);
    a.noteTranscription(true);
    EXPECT_EQ(model->notice(), other);
    EXPECT_EQ(model->transcriptionHealth(), session::TranscriptionHealth::failing)
        << "the state is kept whatever message is shown";
    a.noteTranscription(false);
    EXPECT_EQ(model->notice(), other);

    // Only the transcription's own report is taken back, not the owner's
    // words that read the same.
    const auto same =
        session::RecordingNotice::said(QStringLiteral("Transcription keeps failing."));
    a.setNotice(same);
    a.noteTranscription(false);
    EXPECT_EQ(model->notice(), same);
}

TEST_F(RecordingRun, PersistentTranscriptionFailuresShowAMessageUntilAPassSucceeds) {
    make();
    const auto error =
        std::make_exception_ptr(TranscriptionError::transcriptionFailed(QStringLiteral("x")));
    transcriber->failTranscriptions(error, -1);
    startLive();
    const Kind failing = Kind::transcriptionFailing;
    // Refine passes back off after each failure (15 s, then 30 s, then 60 s of
    // audio); the third failure in a row shows the message.
    for (int i = 0; i < 110; ++i)
        deliver(tone(1));
    // With those gaps the passes fail at 15, 45 and 105 s of audio. The 110 s delivered thus
    // include the third failure but not the next pass, which is due at 225 s.
    ASSERT_TRUE(processEventsUntil([&] { return said() == failing; }));
    const qsizetype textBefore = model->transcript().size();

    // The next refine comes after 120 s more; it succeeds.
    transcriber->failTranscriptions(nullptr, 0);
    // This brings the audio to 235 s, past the pass due at 225 s.
    for (int i = 0; i < 125; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return !said(); })) << "the first good pass clears it";
    EXPECT_GT(model->transcript().size(), textBefore) << "text resumes after the gap";
}

// After the stop nothing records on: the message says what happened, and the
// last windows' good passes do not take it back (that part has no text).
TEST_F(RecordingRun, AfterAStopTheFailingMessageSaysThatPartOfTheRecordingHasNoText) {
    make();
    const auto error =
        std::make_exception_ptr(TranscriptionError::transcriptionFailed(QStringLiteral("x")));
    transcriber->failTranscriptions(error, -1);
    startLive();
    for (int i = 0; i < 110; ++i)
        deliver(tone(1));
    // The message for a running recording has to be up before the stop, so that the change to the
    // one for a finished recording can be seen.
    ASSERT_TRUE(processEventsUntil([&] { return said() == Kind::transcriptionFailing; }));
    stopAndWait();
    EXPECT_EQ(said(), Kind::transcriptionFailed);
    // While recording, the same call would clear the message. Once stopped, a good pass cannot
    // fill the part that was missed, so the message stays.
    Access{*model}.noteTranscription(false);
    EXPECT_EQ(said(), Kind::transcriptionFailed);

    // Failing only once stopped says the same.
    Access{*model}.setNotice(session::RecordingNotice::said(QString()));
    Access{*model}.noteTranscription(true);
    EXPECT_EQ(said(), Kind::transcriptionFailed);
}

TEST_F(RecordingRun, AnEmptyRecordingIsDeletedAndOneWithOnlyAudioIsReported) {
    make();
    // Audio without speech: no transcript, but a readable file.
    startLive();
    deliverInChunks(silence(2));
    stopAndWait();
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_TRUE(reports.ended[0].transcript.isEmpty());
    ASSERT_TRUE(reports.ended[0].audioPath);
    EXPECT_TRUE(QFile::exists(*reports.ended[0].audioPath));

    // Nothing captured at all: the file goes and nobody hears of it.
    startLive();
    // Taken while the recording runs, since the stop deletes the file.
    const QString empty = *model->lastRecordingPath();
    stopAndWait();
    // Still the one report of the silent recording above. What separates the two is captured
    // audio, not speech.
    EXPECT_EQ(reports.ended.size(), 1u);
    EXPECT_FALSE(QFile::exists(empty));
}

TEST_F(RecordingRun, AStopAfterTheEndReportsNothingAgain) {
    make();
    startLive();
    deliverInChunks(tone(2));
    stopAndWait();
    ASSERT_EQ(reports.ended.size(), 1u);
    // A late stop (an auto-stop queued before the user's own stop ended).
    run(model->stop());
    pump(20);
    EXPECT_EQ(reports.ended.size(), 1u);
    // A stop with nothing to stop is no failure and says nothing, unlike a pause or a resume while
    // idle.
    EXPECT_FALSE(said());
    EXPECT_FALSE(model->transcript().isEmpty()) << "the finished recording stays on view";
}

TEST_F(RecordingRun, NoRecordingStartsWhileAnUnsavedSessionWaits) {
    make();
    session::PendingSession pending(
        std::make_shared<SharedSessionStore>(
            std::make_unique<FileSessionStore>(dir.filePath(QStringLiteral("Sessions")))),
        {});
    // A restored session marked as pending is what blocks the start and the import. Restoring
    // nothing further down lifts the block, and the same model then records.
    pending.restore(kr::Session{.id = QUuid::createUuid(), .isPending = true});
    model->setPendingSession(&pending);
    run(model->start());
    EXPECT_EQ(model->state(), CaptureState::idle);
    run(model->importAudioFile(dir.filePath(QStringLiteral("any.wav"))));
    EXPECT_FALSE(model->isImporting());
    // The refusal comes before the started hook, the backend and the file, so nothing has to be
    // undone.
    EXPECT_EQ(reports.started, 0);
    EXPECT_EQ(backend().startCalls(), 0);
    EXPECT_TRUE(recordings().empty());
    pending.restore(std::nullopt);
    startLive();
    // The session was handed a pointer to a local object. It is taken back before that object goes
    // out of scope, because the fixture's model lives longer.
    model->setPendingSession(nullptr);
}

TEST_F(RecordingRun, PauseAndResumeMoveTheStateAndFailuresOnlyShowAMessage) {
    make();
    run(model->pause());
    EXPECT_EQ(said(), Kind::couldNotPause);
    run(model->resume());
    EXPECT_EQ(said(), Kind::couldNotResume);
    EXPECT_EQ(model->state(), CaptureState::idle);

    startLive();
    EXPECT_FALSE(said()) << "a start clears the message";
    deliver(tone(1));
    // Stands for 20 s of silence already counted. If resuming kept it, a short quiet stretch after
    // the pause could add up to an automatic stop.
    model->silenceRun.seconds = 20;
    run(model->pause());
    EXPECT_EQ(model->state(), CaptureState::paused);
    EXPECT_FALSE(awake->held);
    EXPECT_FALSE(Access{*model}.watchdogRunning());
    // Chunks that arrive while paused are dropped by the controller.
    ASSERT_TRUE(backend().deliver(tone(1)));
    pump(20);
    run(model->resume());
    EXPECT_EQ(model->state(), CaptureState::running);
    EXPECT_EQ(model->silenceRun.seconds, 0) << "silence before the pause does not count";
    EXPECT_TRUE(awake->held);
    EXPECT_TRUE(Access{*model}.watchdogRunning());
    EXPECT_EQ(backend().pauseCalls(), 1);
    EXPECT_EQ(backend().resumeCalls(), 1);
    stopAndWait();
    // One second from before the pause makes 16000 samples; with the paused chunk it would be
    // 32000.
    EXPECT_EQ(soxi(*model->lastRecordingPath()).samples, 16000) << "nothing recorded while paused";
}

TEST_F(RecordingRun, TheComputerIsKeptAwakeExactlyWhileRecordingOrTheUserIsTold) {
    make();
    startLive();
    EXPECT_TRUE(awake->held);
    EXPECT_FALSE(said());
    run(model->pause());
    EXPECT_FALSE(awake->held);
    run(model->resume());
    EXPECT_TRUE(awake->held);
    stopAndWait();
    EXPECT_FALSE(awake->held);
    // The start and the resume each begin a hold, and the pause and the stop each end one. Equal
    // counts mean that none is left over.
    EXPECT_EQ(awake->begins, 2);
    EXPECT_EQ(awake->ends, 2);

    // Refused: the recording goes on, and says the computer may sleep.
    awake->refused = true;
    startLive();
    EXPECT_EQ(model->state(), CaptureState::running);
    EXPECT_EQ(said(), Kind::mayFallAsleep);
    deliver(tone(1));
    run(model->pause());
    EXPECT_FALSE(said()) << "nothing is recorded that sleep could cut";
    run(model->resume());
    // The resume asks for the hold again and is refused again, so the warning that the pause
    // removed returns.
    EXPECT_EQ(said(), Kind::mayFallAsleep);
    stopAndWait();
    EXPECT_EQ(soxi(*model->lastRecordingPath()).samples, 16000) << "the recording went on";
    EXPECT_FALSE(said()) << "the warning ends with the recording";

    // Another message that the recording left stays after it.
    startLive();
    ASSERT_EQ(said(), Kind::mayFallAsleep);
    deliver(tone(1));
    // Replaces the warning while recording. The stop takes back its own warning and nothing else,
    // so these words remain.
    Access{*model}.setNotice(session::RecordingNotice::said(QStringLiteral("Something else.")));
    stopAndWait();
    ASSERT_EQ(said(), Kind::said);
    EXPECT_EQ(model->notice()->text, QStringLiteral("Something else."));
}

TEST_F(RecordingRun, TheFinishedSessionIsClearedOrRestoredOnlyWhileIdle) {
    make();
    startLive();
    deliverInChunks(tone(2));
    // Both calls come while recording and must do nothing. Otherwise the running recording would
    // lose its text or take on that of another session.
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
    // A restored text counts as committed up to its full duration, so nothing of it is open to
    // revision.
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
    // Copied now, since the model that knows the path is destroyed next.
    const QString recordingPath = *model->lastRecordingPath();
    model.reset();
    // Clock steps and events after the model has gone bring out any timer or queued call that
    // would still reach for it.
    advanceInSteps(*clock, 5s);
    pump(50);
    EXPECT_TRUE(reports.ended.empty());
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
    // The 44 bytes of the WAV header plus 32000 bytes, which are 16000 samples of 2 bytes, or one
    // second. Only the soft limit is lowered, so it can be raised again without privileges.
    cap.rlim_cur = 44 + 32000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
    for (int i = 0; i < 3; ++i)
        deliver(tone(1));
    // The cap holds until every second has been written (or failed to be),
    // not only until the first failure is said.
    const bool told = processEventsUntil([&] {
        // All three seconds count as captured although one fits in the file: the count goes on
        // when the writing fails.
        return said() == Kind::recordingWriteFailed && Access{*model}.capturedSamples() == 48000;
    });
    // The limit applies to the whole process, so it is restored before the assertion, which could
    // otherwise end the test and leave later ones capped.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(told);
    EXPECT_EQ(model->state(), CaptureState::running) << "transcription goes on";
    stopAndWait();
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_EQ(soxi(*reports.ended[0].audioPath).samples, 16000) << "what fitted is kept";
    EXPECT_EQ(said(), Kind::recordingWriteFailed);
}

TEST_F(RecordingRun, TheBacklogIsWhatTheTranscriptionHasNotTakenYet) {
    make();
    EXPECT_EQ(model->transcriptionBacklogSeconds(), 0);
    // Shared with the transcriber's thread, which may still look at it after
    // a failed assertion has ended the test.
    auto hold = std::make_shared<std::atomic<bool>>(false);
    transcriber->setOnTranscribe([hold](size_t) {
        for (int i = 0; i < 30000 && hold->load(); ++i)
            QThread::msleep(1);
    });
    startLive();
    *hold = true;
    for (int i = 0; i < 20; ++i)
        deliver(tone(1));
    // The result is kept and asserted only after the hold is released, so a failure here does not
    // leave the recognizer's thread waiting.
    const bool behind =
        processEventsUntil([&] { return model->transcriptionBacklogSeconds() > 10; });
    *hold = false;
    ASSERT_TRUE(behind);
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() == 0; }));
    stopAndWait();
    EXPECT_EQ(model->transcriptionBacklogSeconds(), 0);
}

TEST_F(RecordingRun, ATranscriptPastARefineWindowBehindSaysSoUntilItCatchesUpAndAfterStop) {
    using Kind = session::TranscriptLag::Kind;
    make();
    // Shared with the transcriber's thread, which may still look at it after
    // a failed assertion has ended the test.
    auto holding = std::make_shared<std::atomic<bool>>(false);
    // A short name for use in this function. The callback captures the shared pointer instead,
    // because it may still run after this reference is gone.
    std::atomic<bool>& hold = *holding;
    transcriber->setOnTranscribe([holding](size_t) {
        for (int i = 0; i < 20000 && holding->load(); ++i)
            QThread::msleep(1);
    });
    startLive();
    hold = true;
    // A minute: the run takes the first refine interval before it is held,
    // and the rest is past the refine window and past what the backlog holds
    // in memory, so its end comes back from the recording file.
    for (int i = 0; i < 60; ++i)
        deliver(tone(1));
    // The clock moves only once all 60 s, 960000 samples, have been captured, so the lag is not
    // judged on a part of them.
    ASSERT_TRUE(processEventsUntil([&] { return Access{*model}.capturedSamples() == 60 * 16000; }));
    advanceInSteps(*clock, 1s);
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptLag().kind == Kind::behind; }));
    EXPECT_GT(model->transcriptLag().seconds, 30);

    hold = false;
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptLag().kind == Kind::caughtUp; }));
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() == 0; }));
    // An empty backlog does not take the message back by itself.
    EXPECT_EQ(model->transcriptLag().kind, Kind::caughtUp) << "said until it trails again";

    // Behind again, then stopped: the rest is transcribed, and said to be.
    hold = true;
    for (int i = 0; i < 60; ++i)
        deliver(tone(1));
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptionBacklogSeconds() > 30; }));
    // The stop is begun but not yet waited for. With the recognizer held it cannot finish, which
    // keeps the finishing state in view. The hold must be released before the wait below.
    auto stopping = model->stop();
    ASSERT_TRUE(processEventsUntil([&] { return model->transcriptLag().kind == Kind::finishing; }));
    EXPECT_GT(model->transcriptLag().seconds, 0);
    hold = false;
    run(std::move(stopping));
    EXPECT_EQ(model->transcriptLag().kind, Kind::none);
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_EQ(soxi(*reports.ended[0].audioPath).samples, 120 * 16000);
    // The margin of one second allows for where the last span ends; 60 s lost from either half
    // would still fail.
    EXPECT_GE(Access{*model}.committedThrough(), 119) << "all of it was transcribed";
}

TEST_F(RecordingRun, ObservedFieldsNotifyOnlyOnChange) {
    make();
    startLive();
    EXPECT_EQ(reports.changesOf(Field::state), 1);
    EXPECT_EQ(reports.changesOf(Field::captureHealth), 0) << "healthy already";
    // Starting may already have reported elapsed time, so later changes are counted from here.
    const int ticks = reports.changesOf(Field::elapsed);
    pump(50); // the clock task runs, but time stands still
    EXPECT_EQ(reports.changesOf(Field::elapsed), ticks);
    advanceInSteps(*clock, 1s, 500ms);
    // One second goes by in two steps of 500 ms, and each is reported: elapsed time changes by
    // less than whole seconds.
    EXPECT_EQ(reports.changesOf(Field::elapsed), ticks + 2);
}

} // namespace
} // namespace kr::test
