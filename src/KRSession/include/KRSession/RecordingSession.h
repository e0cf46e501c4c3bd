#pragma once

#include <KRAudioCapture/AudioFileError.h>
#include <KRAudioCapture/CaptureBackend.h>
#include <KRAudioCapture/CaptureController.h>
#include <KRAudioCapture/CaptureTypes.h>
#include <KRAudioCapture/ReadAhead.h>
#include <KRCore/AsyncQueue.h>
#include <KRCore/CancellableTask.h>
#include <KRCore/Identifiers.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/SerialExecutor.h>
#include <KRCore/UserDefaults.h>
#include <KRSession/AudioFeedBatcher.h>
#include <KRSession/KeepAwake.h>
#include <KRSession/LanguageVotes.h>
#include <KRSession/RecordingBacklog.h>
#include <KRSession/RecordingNotice.h>
#include <KRSession/RecordingRun.h>
#include <KRSession/SessionClock.h>
#include <KRSession/SessionSnapshot.h>
#include <KRSession/TranscriptLag.h>
#include <KRSession/TranscriptionHealth.h>
#include <KRSession/WakeMonitor.h>
#include <KRTranscription/HeardAudio.h>
#include <KRTranscription/Transcriber.h>
#include <KRTranscription/TranscriptAccumulator.h>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kr::session {

struct RecordingSessionTestAccess;

// One recording, from start to stop: a live capture of system audio or the
// microphone, or an audio or video file imported through the same road. It
// starts the capture controller on a new recording file, runs the recording's
// audio through the gate to a streaming transcriber (RecordingRun), turns the
// updates into the transcript, stops by itself after a stretch of silence,
// keeps the capture alive (stall watchdog, wake recovery, idle-sleep
// assertion), and reports the recording through its hooks: started, advanced
// (a snapshot at most every snapshot interval) and ended (the final snapshot).
//
// Its state is typed: what it has to tell the user is a RecordingNotice, the
// transcription's health a TranscriptionHealth; the interface words them.
// Lives on its owner's thread (the GUI thread in the application): its fields
// change only there, each change is signalled once, and the long operations
// are coroutines the caller need not keep. Audio reaches it only through the
// run's sample stream; the controller, the transcriber and the disk are
// awaited, never waited for.
class RecordingSession : public QObject {
    Q_OBJECT

public:
    using Transcriber = transcription::Transcriber;
    using SampleStream = RecordingRun::SampleStream;
    using BackendFactory = std::function<std::unique_ptr<CaptureBackend>(
        AudioSource source, bool preferProcessTap, bool voiceIsolation)>;
    using StartedHook = std::function<QCoro::Task<void>()>;
    using SnapshotHook = std::function<void(const SessionSnapshot&)>;

    // What the session needs of its surroundings besides the designated
    // arguments; every part has the system's default.
    struct Environment {
        // Monotonic time, dates and the periodic tasks' sleeps; also the
        // capture controllers' clock.
        std::shared_ptr<SessionClock> clock;
        // Makes the live backend when the source or voice isolation changes
        // and after an import (CaptureBackendFactory::make).
        BackendFactory makeBackend;
        // The idle-sleep assertions (through the system's inhibitors).
        KeepAwake::Factory keepAwake;
        // Announces that the computer or its screens woke.
        std::shared_ptr<WakeMonitor> wake;
    };

    static constexpr double silenceNever = 0;
    static constexpr double defaultAutoStopSilence = 60;
    // Live samples go to the transcriber in blocks of this size (0.5 s).
    static constexpr std::size_t feedBlockFrames = processingSampleRate / 2;
    // The streaming transcriber's refine window: a transcript that trails by
    // less is as live as it gets.
    static constexpr double refineWindowSeconds = 30;
    // The streaming transcriber's commit margin and overlap.
    static constexpr double commitMarginSeconds = 3;
    static constexpr double overlapSeconds = 4;
    // Seconds of a live recording's backlog held in memory; the rest waits in
    // the recording file (RecordingBacklog).
    static constexpr double backlogMemorySeconds = 30;
    // Frames per block read from an imported file, at the file's own rate.
    static constexpr uint32_t importBlockFrames = 16384;

    static const QString instantRecordingKey;
    static const QString audioSourceKey;
    static const QString voiceIsolationKey;
    static const QString autoStopSilenceKey;
    // Where a recording that was quit before its transcription was done
    // takes it up again: {"recording": file name, "from": seconds}.
    static const QString untranscribedRestKey;
    // The reason the idle-sleep assertion gives.
    static const QString sleepAssertionReason;

    // The four settings are read from `defaults` once, here, and written back
    // when changed.
    RecordingSession(std::unique_ptr<CaptureBackend> backend,
                     std::shared_ptr<Transcriber> transcriber, double windowSeconds,
                     double refineSeconds, double snapshotInterval, QString recordingsDirectory,
                     std::shared_ptr<UserDefaults> defaults, double stallThreshold,
                     Environment environment = {}, QObject* parent = nullptr);
    ~RecordingSession() override;

    // The source stored in `defaults` (system audio unless it says microphone).
    static AudioSource storedSource(const UserDefaults& defaults);

    const QString& recordingsDirectory() const { return recordingsDirectory_; }

    // Observed state.
    CaptureState state() const { return state_; }
    const std::optional<RecordingNotice>& notice() const { return notice_; }
    const std::optional<QString>& lastRecordingPath() const { return lastRecordingPath_; }
    const QString& transcript() const { return transcript_; }
    const std::vector<double>& paragraphStarts() const { return paragraphStarts_; }
    const QString& committedTranscript() const { return committedTranscript_; }
    bool isInitializing() const { return isInitializing_; }
    bool isWrappingUp() const { return isWrappingUp_; }
    bool isImporting() const { return isImporting_; }
    bool isImportPaused() const { return isImportPaused_; }
    const std::optional<double>& importDuration() const { return importDuration_; }
    const std::optional<QString>& detectedLanguage() const { return detectedLanguage_; }
    double elapsed() const { return elapsed_; }
    const std::optional<Date>& startedAt() const { return startedAt_; }
    double lastDuration() const { return lastDuration_; }
    CaptureHealth captureHealth() const { return captureHealth_; }
    TranscriptionHealth transcriptionHealth() const { return transcriptionHealth_; }
    // Seconds of the recording whose text is final.
    double committedThrough() const { return committedThrough_; }

    // Persisted settings.
    bool instantRecording() const { return instantRecording_; }
    // Writes the key on every assignment and applies the setting to the
    // speech model (applyInstantRecording()), also when the value is unchanged.
    void setInstantRecording(bool value);
    AudioSource audioSource() const { return audioSource_; }
    void setAudioSource(AudioSource value);
    bool voiceIsolation() const { return voiceIsolation_; }
    void setVoiceIsolation(bool value);
    // Seconds of silence after which a live recording stops; 0 never. Stored
    // and used as given.
    double autoStopSilence() const { return autoStopSilence_; }
    void setAutoStopSilence(double value);

    bool isActive() const { return state_ != CaptureState::idle; }
    bool isPaused() const { return state_ == CaptureState::paused; }
    bool isRecording() const { return state_ == CaptureState::running; }

    // Loads the speech model when instant recording is on and the recorder is
    // idle, or releases it when the setting is off and the recorder is idle.
    // Applications run one at a time, in order, each by the setting as it then
    // is, so quick toggles end with the model as the last value asks.
    QCoro::Task<void> applyInstantRecording();

    // Opens the live source ahead of the next start while idle, so that the
    // start records from the click rather than from when the source has come
    // up (system audio; CaptureBackend::warmUp). What it hears before the
    // start is dropped. Also done after every live recording's stop.
    QCoro::Task<void> warmUp();
    // Starts a live recording, or the import that importAudioFile() prepared.
    // Does nothing unless idle; failures end up in notice().
    QCoro::Task<void> start();
    // Finishes the recording: the file is closed, what waits is transcribed,
    // the final snapshot goes to onSessionEnded (an empty recording is
    // deleted instead). A second stop during an import's wrap-up cuts the
    // import short.
    QCoro::Task<void> stop();
    // Pauses a live capture (an import only pauses its transcription).
    QCoro::Task<void> pause();
    QCoro::Task<void> resume();
    // Transcribes an audio or video file through the recording road.
    QCoro::Task<void> importAudioFile(QString path);

    // A notice beside the others (what start-up did with the recordings it
    // found, a computer that may sleep): a notice already shown stays; the
    // next recording's start clears it.
    void showNotice(RecordingNotice notice);
    // A notice about the recording on view that takes the place of any
    // other (a Save that did not go through).
    void replaceNotice(RecordingNotice notice);

    // A live recording whose transcription trails its audio, quit now: keeps
    // (in the settings) where its text ends, so that the next start takes the
    // rest up from the recording file (transcribeRest). Nothing when nothing
    // trails.
    void keepUntranscribedRest();
    // Where the text of the recording at `recordingPath` ends when a quit left
    // the rest of its audio untranscribed; none otherwise.
    std::optional<double> untranscribedFrom(const QString& recordingPath) const;
    // Transcribes the audio of the finished recording on view from `from`
    // seconds to the end of its file, adding the text to its transcript, as
    // the wrap-up of a stop would have (the status is wrapping up, the lag
    // says how much is left, and no recording starts meanwhile). Whether it
    // reached the end; the kept place is then forgotten.
    QCoro::Task<bool> transcribeRest(double from);

    // Drops the finished recording from view (only while idle).
    void clearFinishedSession();
    // Puts a recording an earlier run left unsaved back on view (only while
    // idle), with the notice that says so.
    void restoreFinishedSession(QString transcript, std::vector<double> paragraphStarts,
                                std::optional<QString> audioPath, Date startedAt, double duration,
                                std::optional<QString> detectedLanguage);

    // The length of an audio or video file in seconds: frames over the sample
    // rate; none when it does not open as audio, has no rate or no frame.
    // Reads the disk: the session itself runs it off its owner's thread.
    static std::optional<double> duration(const QString& path);

    // The snapshot the recording on view would report now.
    SessionSnapshot currentSnapshot() const;
    // Seconds of captured audio that the transcription has not taken yet (0
    // when nothing runs). Capture never waits for the transcriber, so on a
    // slow computer this grows; it is kept, never dropped.
    double transcriptionBacklogSeconds() const;
    // What the live page says of that backlog (TranscriptLag).
    const TranscriptLag& transcriptLag() const { return transcriptLag_; }

    // Hooks, set by the session wiring and called on the owner's thread.
    // Awaited when a recording's speech model is about to load, and after a
    // live start that failed.
    StartedHook onSessionStarted;
    // The running recording, at most once per snapshot interval.
    SnapshotHook onSessionAdvanced;
    // The finished recording.
    SnapshotHook onSessionEnded;
    // Whether an unsaved session waits; while it does, start() and
    // importAudioFile() refuse, whatever the controls offer.
    std::function<bool()> pendingSessionWaits;

    // The running count of silent seconds for the silence auto-stop.
    transcription::SilenceRun silenceRun;
    // How many seconds of audio an import may read ahead of its transcription.
    double importReadAheadSeconds = 60;
    // The read-ahead limiter of the running import.
    std::shared_ptr<ReadAhead> importReadAhead;

signals:
    void stateChanged();
    void noticeChanged();
    void lastRecordingPathChanged();
    void transcriptChanged();
    void paragraphStartsChanged();
    void committedTranscriptChanged();
    void isInitializingChanged();
    void isWrappingUpChanged();
    void isImportingChanged();
    void isImportPausedChanged();
    void importDurationChanged();
    void detectedLanguageChanged();
    void elapsedChanged();
    void startedAtChanged();
    void lastDurationChanged();
    void captureHealthChanged();
    void transcriptionHealthChanged();
    void committedThroughChanged();
    void transcriptLagChanged();
    void instantRecordingChanged();
    void audioSourceChanged();
    void voiceIsolationChanged();
    void autoStopSilenceChanged();
    // Any of the state, capture health, initializing, wrapping up, importing
    // or import pause changed (what a status line is made of).
    void statusChanged();
    // Any of importing, the import's duration or the committed time changed.
    void importProgressChanged();

private:
    friend struct RecordingSessionTestAccess;

    // Awaits the end of a running stop().
    struct StopWait {
        RecordingSession* session;
        bool await_ready() const { return !session->isWrappingUp_; }
        void await_suspend(std::coroutine_handle<> h) { session->stopWaiters_.push_back(h); }
        void await_resume() const {}
    };

    // Setters of the observed fields; each notifies only on a change.
    void setState(CaptureState value);
    void setNotice(const std::optional<RecordingNotice>& value);
    void setLastRecordingPath(std::optional<QString> value);
    void setTranscript(QString value);
    void setParagraphStarts(std::vector<double> value);
    void setCommittedTranscript(QString value);
    void setInitializing(bool value);
    void setWrappingUp(bool value);
    void setImporting(bool value);
    void setImportPaused(bool value);
    void setImportDuration(std::optional<double> value);
    void setDetectedLanguage(std::optional<QString> value);
    void setElapsed(double value);
    void setStartedAt(std::optional<Date> value);
    void setLastDuration(double value);
    void setCaptureHealth(CaptureHealth value);
    // The controller's health as it changes, and what the user is told of a
    // sound that went away and came back.
    void noteCaptureHealth(CaptureHealth value);
    void setTranscriptionHealth(TranscriptionHealth value);
    void setCommittedThrough(double value);
    // Works the lag out again from the backlog and the recording's state.
    void followBacklog();
    bool showsNoNotice() const { return !notice_ || notice_->isBlank(); }

    std::unique_ptr<CaptureBackend> makeLiveBackend() const;
    void replaceController(std::unique_ptr<CaptureBackend> backend);
    void rebuildBackend();
    void followSettings();
    QCoro::Task<void> applyInstantRecordingNow();

    // The recording run.
    void resetPerRecording();
    QCoro::Task<bool> loadModel();
    struct RecordingLocation {
        QString path;
        // Why the recordings folder cannot be written, when it cannot.
        std::optional<QString> problem;
    };
    QCoro::Task<RecordingLocation> newRecordingPath();
    QCoro::Task<void> failStart(SampleStream stream, RecordingNotice why);
    // The run's calls back into the session, holding it weakly.
    RecordingRun::Owner runOwner();
    void noteCapturedAudio(const std::vector<float>& samples);
    QCoro::Task<void> applyUpdate(transcription::TranscriptUpdate update);
    void noteTranscription(bool failing);
    void snapshotIfDue(double now);
    // Takes the sleep assertion, and says so when the computer may sleep anyway.
    void holdComputerAwake();
    // Lets the assertion go; a warning that sleep may cut the recording goes
    // with it, since nothing is recorded that sleep could cut.
    void releaseComputer();
    void snapshotOnInterval(double now);
    SessionSnapshot snapshot(double now) const;
    double recordedSeconds(double now) const;

    // The rest of a quit recording, as transcribeRest() takes it.
    QCoro::Task<bool> transcribeRestOf(QString path, double from);
    void showRest(const transcription::TranscriptAccumulator& rest, const QString& base,
                  const std::vector<double>& baseStarts);

    // Stop and the finished session.
    StopWait untilStopped() { return StopWait{this}; }
    void resumeStopWaiters();
    QCoro::Task<std::optional<double>> cropToTranscript(double ceiling);
    QCoro::Task<std::optional<double>> durationOnDisk(QString path);
    // Where the way an import's reading ended becomes the session's notice:
    // `shortfall` is what awaiting the file's consumption gave back, `report`
    // what it raised, if anything.
    void noteImportEnd(const std::optional<ImportShortfall>& shortfall,
                       const std::exception_ptr& report);

    // The recording clock, keeping awake, watchdog, wake recovery and health.
    void beginTiming();
    void startTicking();
    void pauseTiming();
    void recomputeElapsed();
    void freezeTiming();
    void endTiming();
    void beginRobustness();
    void startWatchdog();
    void installWakeObserver();
    void endRobustness();
    void bindHealthConsumer();
    static QCoro::Task<void> tick(QPointer<RecordingSession> self,
                                  std::shared_ptr<SessionClock> clock, std::stop_token stop);
    static QCoro::Task<void> watch(QPointer<RecordingSession> self,
                                   std::shared_ptr<SessionClock> clock, double threshold,
                                   std::stop_token stop);
    static QCoro::Task<void> recoverAfterWake(QPointer<RecordingSession> self);
    static QCoro::Task<void> followHealth(QPointer<RecordingSession> self,
                                          AsyncQueue<CaptureHealth> health, std::stop_token stop);
    static QCoro::Task<void> followProblems(QPointer<RecordingSession> self,
                                            AsyncQueue<CaptureProblem> problems,
                                            std::stop_token stop);

    // Observed fields.
    CaptureState state_ = CaptureState::idle;
    std::optional<RecordingNotice> notice_;
    std::optional<QString> lastRecordingPath_;
    QString transcript_;
    std::vector<double> paragraphStarts_;
    QString committedTranscript_;
    bool isInitializing_ = false;
    bool isWrappingUp_ = false;
    bool isImporting_ = false;
    bool isImportPaused_ = false;
    std::optional<double> importDuration_;
    std::optional<QString> detectedLanguage_;
    double elapsed_ = 0;
    std::optional<Date> startedAt_;
    double lastDuration_ = 0;
    CaptureHealth captureHealth_ = CaptureHealth::healthy;
    TranscriptionHealth transcriptionHealth_ = TranscriptionHealth::healthy;
    bool instantRecording_ = false;
    AudioSource audioSource_ = AudioSource::system;
    bool voiceIsolation_ = false;
    double autoStopSilence_ = defaultAutoStopSilence;
    double committedThrough_ = 0;
    TranscriptLag transcriptLag_;

    // Plain state.
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<Transcriber> transcriber_;
    double windowSeconds_;
    double refineSeconds_;
    double snapshotInterval_;
    // Monotonic seconds of the last snapshot handed out.
    std::optional<double> lastSnapshotAt_;
    // The recorded time of the latest snapshot.
    double snapshotRecorded_ = 0;
    QString recordingsDirectory_;
    std::optional<SampleStream> chunkContinuation_;
    std::shared_ptr<AudioFeedBatcher> feedBatcher_;
    std::shared_ptr<RecordingBacklog> backlog_;
    CancellableTask<void> chunkTask_;
    bool autoStopFired_ = false;
    // Recording time at which the capture began to reconnect, and at which
    // the user was told that the sound is away.
    std::optional<double> reconnectingSince_;
    std::optional<double> soundAwaySince_;
    bool importWasCutShort_ = false;
    bool importReadToEnd_ = false;
    std::vector<std::coroutine_handle<>> stopWaiters_;
    transcription::TranscriptAccumulator accumulator_;
    LanguageVotes languageVotes_;
    bool isStarting_ = false;
    // importAudioFile() is about to start its run (start() refuses every other
    // caller while an import is under way).
    bool importAwaitsStart_ = false;
    // Recorded seconds of the closed running segments.
    double accumulatedElapsed_ = 0;
    // Monotonic seconds at which the current running segment began.
    std::optional<double> segmentStart_;
    CancellableTask<void> tickTask_;
    std::unique_ptr<KeepAwake> keepAwake_;
    CancellableTask<void> watchdogTask_;
    CancellableTask<void> healthTask_;
    std::optional<AsyncQueue<CaptureHealth>> healthStream_;
    // The controller's other reports: a recording file that can no longer be
    // written is said at once, not found out after the recording.
    CancellableTask<void> problemTask_;
    std::optional<AsyncQueue<CaptureProblem>> problemStream_;
    // Whether the latest run passes its audio through the near-field gate.
    bool runIsGated_ = false;
    // Captured and consumed samples of the running recording.
    std::shared_ptr<std::atomic<int64_t>> capturedCount_;
    std::shared_ptr<std::atomic<int64_t>> consumedCount_;
    QMetaObject::Connection wakeConnection_;
    double stallThreshold_;
    // A change of source or voice isolation that could not rebuild the backend
    // because a recording ran; the backend is rebuilt once the recorder is idle.
    bool backendIsStale_ = false;
    CancellableTask<void> instantApply_;

    Environment env_;
    // Disk work (folders, probes, crops, deletions) off the owner's thread.
    // Each job becomes a future before it is awaited: g++ 12 destroys the
    // captures of a lambda (and the members of a braced temporary) twice when
    // it is a temporary inside a co_await expression.
    SerialExecutor files_{QStringLiteral("capture.files")};
};

} // namespace kr::session
