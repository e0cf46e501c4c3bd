// Importing a file through the recording road: the real file backend over
// spoken English made with espeak-ng and padded with sox, the real controller
// and WAV writer, and the scripted recognizer hearing wherever there is sound.
#include "CaptureTestSupport.h"
#include "KRCore/Settings.h"
#include "capture/AudioImport.h"
#include "capture/ImportShortfallMessage.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;
using transcription::TranscriptionError;

namespace {

using Access = CaptureViewModelTestAccess;

// Must take at least 40 s to speak. The fixture cuts 40 s out of it for the speech files, and
// plays it three times over (once plus `repeat 2`) to fill the 120 s of talk-120.wav, so a much
// shorter text would leave the files short of the lengths the tests expect.
const char* const spokenText =
    "Good morning everyone and welcome to the quarterly planning meeting. Today we will review "
    "the results of the last three months, discuss the hiring plan for the northern region, and "
    "agree on the budget for the new product line. First, the sales figures. Revenue grew by "
    "twelve percent compared with the previous quarter, mostly thanks to the new customers in the "
    "retail sector. Costs stayed within the plan, although travel expenses were higher than "
    "expected. Second, hiring. We need four engineers and two designers before the summer, and "
    "the interviews should start next week. Third, the budget. The finance team proposed a "
    "reduction of five percent for marketing, which we will discuss after the break. Please send "
    "your questions to the team before Friday, so that we can prepare the answers for the next "
    "meeting. Thank you all for your attention and your hard work during this busy quarter.";

// Runs one command line tool to its end. It returns void because the ASSERT macros need that, and
// a failed one returns from this helper alone: the failure is recorded, but the caller carries on
// with its next statement.
void tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // False also when the program could not be started at all, so a machine without espeak-ng or
    // sox fails here and not on a missing file later.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
}

// The sound files are made once for the suite and shared, since synthesis is slow. Tests only read
// them; whatever a test writes itself goes into its own `dir`, so no test can change the input of
// another.
class AudioImportRun : public CaptureFixture {
protected:
    // speech-120.wav is 40 s of speech plus a pad of 120 - 40 = 80 s, speech-180.wav the same
    // speech plus 140 s. The place where the words stop is therefore known exactly, and tests can
    // tell how far the text reaches from how far the reading got.
    static void SetUpTestSuite() {
        files = new QTemporaryDir();
        const QString raw = files->filePath(QStringLiteral("spoken.wav"));
        tool(QStringLiteral("espeak-ng"),
             {QStringLiteral("-w"), raw, QString::fromLatin1(spokenText)});
        // 40 s of speech (cut mid-word), then silence: 120 s and 180 s in all,
        // at espeak's own 22,050 Hz so that the import converts.
        for (const auto& [name, total] :
             {std::pair{"speech-120.wav", 120}, {"speech-180.wav", 180}})
            tool(QStringLiteral("sox"),
                 {raw, files->filePath(QString::fromLatin1(name)), QStringLiteral("trim"),
                  QStringLiteral("0"), QStringLiteral("40"), QStringLiteral("pad"),
                  QStringLiteral("0"), QString::number(total - 40)});
        // Speech throughout, 120 s.
        tool(QStringLiteral("sox"),
             {raw, files->filePath(QStringLiteral("talk-120.wav")), QStringLiteral("repeat"),
              QStringLiteral("2"), QStringLiteral("trim"), QStringLiteral("0"),
              QStringLiteral("120")});
        // `-n` reads no input and would go on for ever, so `trim 0 60` sets the length. Stereo at
        // 44,100 Hz makes the import both fold channels and convert the rate to reach its 16,000
        // Hz mono output.
        tool(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
              QStringLiteral("-c"), QStringLiteral("2"),
              files->filePath(QStringLiteral("silent.wav")), QStringLiteral("trim"),
              QStringLiteral("0"), QStringLiteral("60")});
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the directory and the sound files in it.
        delete files;
        files = nullptr;
    }
    static QString file(const char* name) { return files->filePath(QString::fromLatin1(name)); }

    // Keeps the returned future and pumps the event loop until it is ready, because the import
    // needs events on this thread to get on; blocking on the future would stall it. A timeout
    // after 60 s prints where the run stood. As in tool(), a failed ASSERT leaves this helper but
    // not the test that called it.
    void importAndWait(const QString& path) {
        auto importing = model->importAudioFile(path);
        ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }, 60000))
            << "DEBUG state " << int(model->state()) << " wrap " << model->isWrappingUp()
            << " importing " << model->isImporting() << " consumer "
            << Access{*model}.consumerRunning() << " ended " << reports.ended.size();
        // The flag has to be down by the time the future is ready, or a caller that waits for one
        // import could find the next one refused.
        EXPECT_FALSE(model->isImporting());
    }

    // Static because SetUpTestSuite() runs before any fixture object exists.
    static QTemporaryDir* files;
};

QTemporaryDir* AudioImportRun::files = nullptr;

TEST_F(AudioImportRun, AFileReadToItsEndIsTranscribedSnapshottedAndReportedWhole) {
    make();
    // A recognizer that needs half a second per second of what it hears, so that
    // the import takes time on the session clock.
    const auto hearing = soundHearing();
    // Moves the manual clock by half the length of the samples heard: 80,000 samples are 5 s of
    // audio and advance it by 2.5 s. Nothing else in this test moves the clock, and the spacing of
    // the snapshots is checked further down.
    transcriber->setHearing([this, hearing](const std::vector<float>& samples) {
        clock->advance(std::chrono::nanoseconds(int64_t(double(samples.size()) / 16000 * 0.5e9)));
        return hearing(samples);
    });
    // Collects the status texts in order, dropping immediate repeats, since several fields feed
    // the status and a change of one need not change the text. The handler is attached before the
    // import starts so that the short initializing phase is caught too.
    QStringList statuses;
    onCapture(model.get(), model.get(), &session::RecordingSession::isStatus, [&] {
        if (statuses.isEmpty() || statuses.last() != model->statusText())
            statuses << model->statusText();
    });
    // How far the reader runs ahead of the transcription, sampled while it runs.
    int64_t mostAhead = 0;
    // Fires from the event loop that importAndWait() pumps, about once a millisecond. The
    // read-ahead counter exists only while an import runs, hence the null check. A peak between
    // two ticks can be missed, so `mostAhead` is at most the true maximum.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (model->session().importReadAhead)
            mostAhead = std::max(mostAhead, model->session().importReadAhead->outstanding());
    });
    sampler.start(1);

    importAndWait(file("speech-120.wav"));

    EXPECT_EQ(reports.started, 1);
    ASSERT_EQ(reports.ended.size(), 1u);
    const kr::session::SessionSnapshot& end = reports.ended[0];
    EXPECT_NEAR(end.duration, 120, 1e-3) << "read to its end: never cropped";
    EXPECT_FALSE(end.transcript.isEmpty());
    // The file goes on for 80 s after the speech, so a value near 120 would mean that text had
    // been placed in the silence.
    EXPECT_LE(Access{*model}.transcribedThrough(), 40.1) << "the speech ends at 40 s";

    // Two reports are the least that give a gap to measure; with fewer, the loop below would pass
    // without checking the 15 s spacing.
    ASSERT_GE(reports.advanced.size(), 2u);
    for (size_t i = 0; i < reports.advanced.size(); ++i) {
        EXPECT_NEAR(reports.advanced[i].duration, 120, 1e-3) << "the file's length from the first";
        if (i > 0) {
            EXPECT_GE(reports.advancedAt[i] - reports.advancedAt[i - 1], 15.0);
        }
    }

    ASSERT_TRUE(end.audioPath);
    EXPECT_TRUE(end.audioPath->startsWith(recordingsDir));
    const SoxInfo info = soxi(*end.audioPath);
    EXPECT_EQ(info.rate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits, 16);
    // 120 s at 16,000 Hz are 1,920,000 samples. The slack of 16 samples is 1 ms, the same as the
    // 1e-3 s allowed for the duration above.
    EXPECT_NEAR(double(info.samples), 1'920'000.0, 16.0);

    // 60 s of audio ahead at most, plus the block being handed on (16,384
    // frames at 22,050 Hz become 11,889 samples).
    EXPECT_GT(mostAhead, 0);
    EXPECT_LE(mostAhead, 960'000 + 11'900);

    EXPECT_TRUE(statuses.contains(QStringLiteral("Initializing…")))
        << statuses.join('|').toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("Importing…")));
    EXPECT_EQ(statuses.last(), "Idle");
    // Guards the back() below, which is undefined on an empty list.
    ASSERT_FALSE(awake->made.empty());
    EXPECT_EQ(awake->made.back(), kr::session::KeepAwake::Kind::system)
        << "an import keeps the system awake";
    // From here on the checks are about what an import must give back at its end: the recognizer,
    // the progress value, the read-ahead counter and the live backend.
    EXPECT_FALSE(transcriber->isPrepared());
    EXPECT_FALSE(model->importProgress());
    EXPECT_FALSE(model->session().importReadAhead);
    ASSERT_EQ(backendRequests.size(), 1u) << "the live backend is back for the next recording";
    EXPECT_EQ(backendRequests[0].source, AudioSource::system);
}

// Two positions matter here. The committed one moves on through silence and reaches 45 s, while
// the transcribed one stays where the text ends, near 40 s. The crop follows the second.
TEST_F(AudioImportRun, StoppingAnImportCropsItToTheTranscribedAudio) {
    make();
    onCapture(model.get(), model.get(), {CaptureViewModel::Field::committedThrough}, [&] {
        // The user stops once 45 s are transcribed; the speech ended at 40 s and
        // the reader is far from the end of the 180 s file.
        if (Access{*model}.committedThrough() >= 45 && !model->isWrappingUp()) {
            // The handler runs again as the committed position moves during the wrap-up. Without
            // the isWrappingUp() guard it would call stop() a second time, which cuts the drain
            // short, as the next test shows.
            [[maybe_unused]] auto stopping = model->stop();
        }
    });
    importAndWait(file("speech-180.wav"));
    ASSERT_EQ(reports.ended.size(), 1u);
    const double transcribed = Access{*model}.transcribedThrough();
    EXPECT_NEAR(transcribed, 40, 0.1);
    // Compared as equal doubles, not within a tolerance: the reported duration has to be the
    // transcribed position itself. The file can only match to a whole sample, about 640,000 of
    // them for 40 s.
    EXPECT_DOUBLE_EQ(reports.ended[0].duration, transcribed);
    EXPECT_DOUBLE_EQ(model->lastDuration(), transcribed);
    EXPECT_NEAR(double(soxi(*reports.ended[0].audioPath).samples), transcribed * 16000, 1.0)
        << "the recording file is cut to the transcript";
}

TEST_F(AudioImportRun, ASecondStopWhileTheEndIsDrainedCutsTheImportShort) {
    make();
    // Hold the recognizer once it has heard 65 s: the reader, up to 60 s ahead
    // of what was heard, still reaches the end of the file, so the wrap-up
    // begins while the rest of what was read waits for the recognizer, and the
    // user's second stop lands during it. (Holding only from the wrap-up on
    // would race an instant recognizer that has already caught up.)
    std::atomic<bool> hold{false};
    // Tells the test that the recognizer is really waiting, not merely that it was asked to. Both
    // flags are atomic because the recognizer blocks on another thread while this one keeps
    // pumping events.
    std::atomic<int> held{0};
    transcriber->setOnTranscribe([&](size_t) {
        if (!hold.load())
            return;
        ++held;
        // Gives up after 5,000 sleeps of 1 ms, so a failed assertion that leaves `hold` set delays
        // the recognizer by some 5 s a call and does not hang the run.
        for (int i = 0; i < 5000 && hold.load(); ++i)
            QThread::msleep(1);
    });
    // Once set, the handler no longer raises `hold`. The position stays past 65 s for the rest of
    // the run, so without this a late transcript change would hold the recognizer again after the
    // test had let it go.
    bool stopped = false;
    onCapture(model.get(), model.get(), {CaptureViewModel::Field::transcript}, [&] {
        if (!stopped && Access{*model}.transcribedThrough() >= 65)
            hold = true;
    });
    auto importing = model->importAudioFile(file("talk-120.wav"));
    // Both conditions are needed. The wrap-up shows that the reader reached the end of the file
    // (65 + 60 = 125 s covers its 120 s), and `held` shows that audio is still waiting, so the
    // stop below has something to cut short.
    ASSERT_TRUE(
        processEventsUntil([&] { return held.load() > 0 && model->isWrappingUp(); }, 60000));
    stopped = true;
    run(model->stop());
    hold = false;
    ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }, 60000));

    ASSERT_EQ(reports.ended.size(), 1u);
    const double transcribed = Access{*model}.transcribedThrough();
    // Wide bounds, since the exact place depends on how the threads interleave. The upper one
    // carries the test: a full drain of a file with speech throughout would end near 120 s.
    EXPECT_GT(transcribed, 30);
    EXPECT_LT(transcribed, 110) << "the rest of what was read is not transcribed";
    EXPECT_DOUBLE_EQ(reports.ended[0].duration, transcribed) << "cropped to the transcribed part";
    EXPECT_NEAR(double(soxi(*reports.ended[0].audioPath).samples), transcribed * 16000, 1.0);
}

TEST_F(AudioImportRun, AnImportStoppedBeforeAnyTextReportsWhatWasRecorded) {
    make();
    // Paused at once: the reader runs 60 s ahead and waits; nothing is
    // transcribed.
    onCapture(model.get(), model.get(), {CaptureViewModel::Field::state}, [&] {
        // The state also changes before and after the running phase; pausing is asked for only
        // once the import has reached it.
        if (model->isImporting() && model->state() == CaptureState::running) {
            [[maybe_unused]] auto pausing = model->pause();
        }
    });
    auto importing = model->importAudioFile(file("speech-180.wav"));
    // A waiter on the read-ahead counter means that the reader has used up its 60 s and is
    // blocked. Stopping earlier would leave a shorter recording and miss the range checked below.
    ASSERT_TRUE(processEventsUntil([&] {
        return model->session().importReadAhead && model->session().importReadAhead->hasWaiter();
    }));
    EXPECT_TRUE(model->isImportPaused());
    EXPECT_EQ(model->state(), CaptureState::running) << "an import pauses only its transcription";
    EXPECT_EQ(model->statusText(), "Paused");
    EXPECT_EQ(model->statusGlyph(), StatusGlyph::pauseBars);
    EXPECT_FALSE(model->offersPause());
    run(model->stop());
    ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }));

    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_TRUE(reports.ended[0].transcript.isEmpty());
    // The length is taken from the file itself, samples over 16,000 a second. It should be the 60
    // s of read-ahead plus at most about one block in hand, 11,889 / 16,000 = 0.74 s, which falls
    // between 59 and 62.
    const double recorded = double(soxi(*reports.ended[0].audioPath).samples) / 16000;
    EXPECT_GT(recorded, 59);
    EXPECT_LT(recorded, 62);
    // Not the source's 180 s: the session must not claim audio it does not hold.
    EXPECT_NEAR(reports.ended[0].duration, recorded, 1e-6);
}

TEST_F(AudioImportRun, PausingAnImportHoldsItsTextWhileTheClockRuns) {
    make();
    bool paused = false;
    QString textAtPause;
    onCapture(model.get(), model.get(), {CaptureViewModel::Field::committedThrough}, [&] {
        // The position keeps growing past 10 s, so `paused` makes this a one-time step; otherwise
        // later changes would overwrite `textAtPause` and the comparison below would prove
        // nothing.
        if (!paused && Access{*model}.committedThrough() > 10) {
            paused = true;
            [[maybe_unused]] auto pausing = model->pause();
            textAtPause = model->transcript();
        }
    });
    auto importing = model->importAudioFile(file("speech-120.wav"));
    ASSERT_TRUE(processEventsUntil([&] { return paused; }));
    const double elapsedAtPause = model->elapsed();
    // Created after the pause, so changes of the capture health from the start of the import are
    // not counted.
    kr::test::ChangeCount health(model.get(), {CaptureViewModel::Field::captureHealth});
    // Small steps, not one jump of 20 s, let work that waits on the clock run in between, as it
    // would in real time.
    advanceInSteps(*clock, 20s, 1s);
    wake->notifyWake();
    // Lets events queued by the steps and the wake notice arrive before the checks, which would
    // otherwise pass because nothing had happened yet.
    pump(50);
    EXPECT_EQ(model->transcript(), textAtPause) << "no new text while paused";
    // 19 and not 20 leaves a second of slack for when the elapsed time was last updated.
    EXPECT_GE(model->elapsed(), elapsedAtPause + 19) << "the clock runs on";
    EXPECT_EQ(health.count(), 0) << "neither the watchdog nor a wake restarts an import";
    EXPECT_EQ(model->state(), CaptureState::running);
    // Resuming is not enough by itself: the transcription's poll waits on the manual clock, which
    // stands still until the test advances it.
    run(model->resume());
    // The transcription looks again within its 100 ms poll.
    advanceInSteps(*clock, 100ms, 100ms);
    ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }, 60000));
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_NE(reports.ended[0].transcript, textAtPause);
    EXPECT_NEAR(reports.ended[0].duration, 120, 1e-3);
}

// The file holds 60 s of silence, twice the 30 s after which automatic stopping is set to act, so
// a stop on silence would show as a duration well short of 60. The settings are written before
// make() so that the model starts out with them.
TEST_F(AudioImportRun, ASilentFileNeverStopsOnSilenceAndIsStillReported) {
    defaults->set(settings::autoStopSilence.key(), 30.0);
    // The stored source's settings decide the gate for an import too.
    defaults->set(settings::audioSource.key(), "microphone");
    defaults->set(settings::voiceIsolation.key(), true);
    make();
    importAndWait(file("silent.wav"));
    EXPECT_TRUE(Access{*model}.runIsGated());
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_TRUE(reports.ended[0].transcript.isEmpty());
    EXPECT_NEAR(reports.ended[0].duration, 60, 1e-3);
    EXPECT_NEAR(double(soxi(*reports.ended[0].audioPath).samples), 960000, 16);
}

// A file that ends before the length it states is imported as far as it goes,
// reported at that length, and the user is told how much of it came through;
// the next import that comes through whole says nothing of it.
TEST_F(AudioImportRun, AFileThatEndsEarlySaysHowMuchOfItWasImported) {
    // Kept in the test's own directory, as is the cut copy, because `files` is shared by the
    // suite.
    const QString whole = dir.filePath(QStringLiteral("talk-61.wav"));
    // Rate and sample size are fixed here so that the cut below can be worked out in bytes: 16,000
    // samples of 2 bytes are 32,000 bytes a second for the one channel.
    tool(QStringLiteral("sox"),
         {file("talk-120.wav"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-b"),
          QStringLiteral("16"), whole, QStringLiteral("trim"), QStringLiteral("0"),
          QStringLiteral("61")});
    // The header still states 61 s; 6 s of samples follow it.
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString cut = dir.filePath(QStringLiteral("talk-cut.wav"));
    // 44 bytes of WAV header and 6 × 32,000 bytes of samples, 192,044 bytes in all.
    ASSERT_TRUE(writeAll(cut, in.read(44 + 6 * 32000)));
    make();

    importAndWait(cut);
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_NEAR(reports.ended[0].duration, 6, 1e-3) << "what came through, not what was stated";
    EXPECT_FALSE(reports.ended[0].transcript.isEmpty());
    EXPECT_NEAR(double(soxi(*reports.ended[0].audioPath).samples), 96000, 16);
    ASSERT_TRUE(model->lastError());
    // The first comparison ties the message to the numbers 6 and 61, the second pins the wording
    // the user reads. Either alone would miss a change in the other.
    EXPECT_EQ(*model->lastError(), importShortfallMessage(6, 61));
    EXPECT_EQ(*model->lastError(), QStringLiteral("The file ended early: 6 s of 61 s imported."));

    // Uses the same model on purpose: the shortfall message of the first import must be cleared by
    // this one and not linger.
    importAndWait(file("silent.wav"));
    ASSERT_EQ(reports.ended.size(), 2u);
    EXPECT_FALSE(model->lastError()) << "a whole file says nothing";
}

TEST_F(AudioImportRun, WithoutASpeechModelTheFileIsStillRecordedWhole) {
    // Makes loading the model fail. The import must then go on as a plain recording: all 120 s in
    // the file, an empty transcript and a message about the missing transcription.
    transcriber->failPrepare(
        std::make_exception_ptr(TranscriptionError::modelLoadFailed(QStringLiteral("no model"))));
    make();
    importAndWait(file("speech-120.wav"));
    EXPECT_EQ(model->lastError(), CaptureViewModel::transcriptionUnavailableMessage());
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_TRUE(reports.ended[0].transcript.isEmpty());
    EXPECT_NEAR(double(soxi(*reports.ended[0].audioPath).samples), 1'920'000.0, 16.0);
}

TEST_F(AudioImportRun, AFileThatCannotBeReadSaysSoAndLeavesNothingBehind) {
    make();
    // Text named like a recording: the decoder's reason comes with the message.
    const QString notAudio = dir.filePath(QStringLiteral("notes.wav"));
    ASSERT_TRUE(writeAll(notAudio, "these are notes, not sound\n"));
    importAndWait(notAudio);
    ASSERT_TRUE(model->lastError());
    // The compared text stops at the opening bracket because the decoder's own reason follows
    // there, and its wording is not this program's to fix.
    EXPECT_TRUE(model->lastError()->startsWith(
        QStringLiteral("Couldn't read “notes.wav” as audio: it is not an audio or video file (")))
        << model->lastError()->toStdString();
    EXPECT_FALSE(model->lastError()->contains(QStringLiteral("Privacy")))
        << "a damaged file is no matter of permissions";
    EXPECT_EQ(model->state(), CaptureState::idle);
    // Neither a recording file nor a report of an ended session may remain, though the model was
    // loaded and a start was reported before the file turned out to be unreadable.
    EXPECT_TRUE(recordings().empty());
    EXPECT_TRUE(reports.ended.empty());
    EXPECT_EQ(reports.started, 1) << "the model was loaded for it";
    EXPECT_FALSE(transcriber->isPrepared()) << "and released again";
    EXPECT_FALSE(model->session().importReadAhead);
    EXPECT_EQ(backendRequests.size(), 1u) << "the live backend is rebuilt";
    // The next live recording works.
    startLive();
    EXPECT_FALSE(model->lastError());
    stopAndWait();

    // An empty file says the same, with its own name.
    const QString empty = dir.filePath(QStringLiteral("empty.mp3"));
    ASSERT_TRUE(writeAll(empty, QByteArray()));
    importAndWait(empty);
    ASSERT_TRUE(model->lastError());
    // The prefix stops earlier than the one for notes.wav, leaving the reason for an empty file
    // open; the name and the idle state afterwards are what count.
    EXPECT_TRUE(
        model->lastError()->startsWith(QStringLiteral("Couldn't read “empty.mp3” as audio: ")))
        << model->lastError()->toStdString();
    EXPECT_EQ(model->state(), CaptureState::idle);
    EXPECT_FALSE(model->isImporting());
}

TEST_F(AudioImportRun, NeitherAStartNorASecondImportInterruptsAnImport) {
    make();
    // The flag is already up when the call returns, before any event is pumped. That is what lets
    // the two calls below be turned away.
    auto importing = model->importAudioFile(file("speech-120.wav"));
    EXPECT_TRUE(model->isImporting());
    // Both futures must complete on their own while the first import is still under way. One start
    // and a single report of 120 s, not the 60 s of silent.wav, show that neither call had an
    // effect.
    run(model->start());
    run(model->importAudioFile(file("silent.wav")));
    ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }, 60000));
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_NEAR(reports.ended[0].duration, 120, 1e-3);
    EXPECT_EQ(reports.started, 1);
}

TEST_F(AudioImportRun, AnImportThatMayBeCutBySleepSaysSoWhileItRuns) {
    make();
    // Set before the import, which asks to keep the system awake as it runs and has to meet the
    // refusal then.
    awake->refused = true;
    QStringList shown;
    QObject::connect(model.get(), &CaptureViewModel::lastErrorChanged,
                     [&] { shown << model->lastError().value_or(QString()); });
    importAndWait(file("speech-120.wav"));
    // Exactly two changes in this order: the warning, then no error, recorded as an empty string.
    // Comparing the whole list also catches a warning that is shown twice.
    EXPECT_EQ(shown, QStringList({CaptureViewModel::mayFallAsleepImportingMessage(), QString()}));
    EXPECT_FALSE(model->lastError()) << "the warning ends with the import";
    EXPECT_TRUE(CaptureViewModel::mayFallAsleepImportingMessage().contains(u"this import"));
}

// The future outlives the model it came from and must still become ready, or whoever waits for it
// would wait for ever.
TEST_F(AudioImportRun, TheModelMayGoAwayWhileAnImportRuns) {
    make();
    auto importing = model->importAudioFile(file("talk-120.wav"));
    ASSERT_TRUE(processEventsUntil([&] { return Access{*model}.committedThrough() > 5; }));
    model.reset();
    // What was under way winds down without the model.
    ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }));
    // Gives late callbacks time to arrive, so that a report sent after the model is gone would be
    // seen.
    pump(100);
    EXPECT_TRUE(reports.ended.empty());
}

// Builds the model by hand, without the capture fixture. The two flags passed to isAvailable()
// stand for work outside the model, a running refine and an unsaved session; initializing,
// recording and pausing are read from the model itself.
TEST(AudioImport, IsOfferedOnlyWhileNothingElseRunsOrWaits) {
    auto defaults = std::make_shared<UserDefaults>();
    QTemporaryDir dir;
    CaptureViewModel::Environment env;
    env.clock = std::make_shared<ManualSessionClock>();
    env.keepAwake = RecordingKeepAwake::factory(std::make_shared<RecordingKeepAwake::Log>());
    env.wake = std::make_shared<kr::session::WakeMonitor>();
    env.makeBackend = [](AudioSource, bool, bool) {
        return std::unique_ptr<CaptureBackend>(std::make_unique<ScriptedCaptureBackend>());
    };
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    CaptureViewModel model(
        std::make_unique<ScriptedCaptureBackend>(), transcriber,
        kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                     .refineSeconds = 15,
                                                     .snapshotInterval = 15,
                                                     .recordingsDirectory = dir.path(),
                                                     .stallThreshold = 6},
        defaults, env);
    EXPECT_TRUE(AudioImport::isAvailable(model, false, false)) << "also before consent";
    EXPECT_FALSE(AudioImport::isAvailable(model, true, false)) << "a refine runs";
    EXPECT_FALSE(AudioImport::isAvailable(model, false, true)) << "an unsaved session waits";

    model.setInstantRecording(true); // loads the model: initializing for a moment
    // Loading can be over before the first look at it, so a recognizer that is already prepared
    // counts as well. For the same reason the check below is made only if the phase is still on.
    EXPECT_TRUE(processEventsUntil([&] { return model.isInitializing(); }) ||
                transcriber->isPrepared());
    if (model.isInitializing()) {
        EXPECT_FALSE(AudioImport::isAvailable(model, false, false));
    }
    ASSERT_TRUE(processEventsUntil([&] { return !model.isInitializing(); }));

    run(model.start());
    ASSERT_EQ(model.state(), CaptureState::running);
    EXPECT_FALSE(AudioImport::isAvailable(model, false, false)) << "recording";
    run(model.pause());
    EXPECT_FALSE(AudioImport::isAvailable(model, false, false)) << "paused";
    run(model.stop());
    // Available again straight after the stop, so none of the refusals above outlasts its cause.
    EXPECT_TRUE(AudioImport::isAvailable(model, false, false));
}

// The file picker is passed in as a function, so no dialog opens: the first call returns no path,
// which is a cancel, and the second returns a file that was never written.
TEST(AudioImport, TheChoiceStartsTheImportOnTheLivePaneAndACancelChangesNothing) {
    auto defaults = std::make_shared<UserDefaults>();
    QTemporaryDir dir;
    CaptureViewModel::Environment env;
    env.clock = std::make_shared<ManualSessionClock>();
    env.keepAwake = RecordingKeepAwake::factory(std::make_shared<RecordingKeepAwake::Log>());
    env.wake = std::make_shared<kr::session::WakeMonitor>();
    env.makeBackend = [](AudioSource, bool, bool) {
        return std::unique_ptr<CaptureBackend>(std::make_unique<ScriptedCaptureBackend>());
    };
    CaptureViewModel model(
        std::make_unique<ScriptedCaptureBackend>(), std::make_shared<ScriptedTranscriber>(),
        kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                     .refineSeconds = 15,
                                                     .snapshotInterval = 15,
                                                     .recordingsDirectory = dir.path(),
                                                     .stallThreshold = 6},
        defaults, env);
    int shown = 0;
    std::optional<AudioImport::PickerRequest> asked;
    AudioImport::present(
        model, [&] { ++shown; },
        [&](const AudioImport::PickerRequest& r) -> std::optional<QString> {
            asked = r;
            return std::nullopt;
        });
    // Shows that the picker was really called. Without it the checks for "nothing changed" below
    // would also pass if present() had done nothing at all, and `asked` could not be read.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->message, "Choose a recording to transcribe.");
    EXPECT_EQ(asked->confirmLabel, "Transcribe");
    EXPECT_EQ(asked->mimeTypes,
              (QStringList{"audio/*", "video/*", "video/mp4", "audio/mp4", "audio/mpeg",
                           "audio/x-wav", "audio/x-aiff", "video/quicktime"}));
    for (const char* glob : {"*.wav", "*.mp3", "*.m4a", "*.mp4", "*.mov", "*.aiff"})
        EXPECT_TRUE(asked->nameFilter.contains(QString::fromLatin1(glob))) << glob;
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(model.isImporting());

    const QString chosen = dir.filePath(QStringLiteral("meeting.m4a"));
    // The file's probe runs on another thread; when it has already answered
    // (no such file) as the import awaits it, the import fails before present()
    // returns. That it started shows in the change of isImporting.
    bool started = false;
    // Latches the flag: the import may start and fail inside present(), so reading isImporting()
    // afterwards could miss it.
    onCapture(&model, &model, {CaptureViewModel::Field::isImporting},
              [&] { started = started || model.isImporting(); });
    AudioImport::present(
        model, [&] { ++shown; },
        [&](const AudioImport::PickerRequest&) -> std::optional<QString> { return chosen; });
    // Checked before any event is pumped, so the pane has to be shown within present() itself, and
    // once only.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(started) << "started without waiting for it";
    // The error is read only after the import has ended, because the answer about the file may
    // still be on its way from the other thread.
    ASSERT_TRUE(processEventsUntil([&] { return !model.isImporting(); }));
    EXPECT_EQ(model.lastError(), QStringLiteral("Couldn't read “meeting.m4a” as audio: the file "
                                                "can't be opened (No such file or directory)."))
        << "no such file";
}

} // namespace
