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
#include <KRCore/Settings.h>
#include <KRCore/UserDefaults.h>
#include <KRSession/AudioFeedBatcher.h>
#include <KRSession/KeepAwake.h>
#include <KRSession/LanguageVotes.h>
#include <KRSession/PendingSession.h>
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
#include <stop_token>
#include <type_traits>
#include <vector>

namespace kr::session {

struct RecordingSessionTestAccess;

// One recording, from start to stop: a live capture of system audio or the
// microphone, or an audio or video file imported through the same road. It
// starts the capture controller on a new recording file, runs the recording's
// audio through the gate to a streaming transcriber (RecordingRun), turns the
// updates into the transcript, stops by itself after a stretch of silence,
// keeps the capture alive (stall watchdog, wake recovery, idle-sleep
// assertion), and reports the recording to its pending session (a snapshot at
// most every snapshot interval, then the final snapshot) and to whoever
// observes its signals (sessionStarting, sessionAdvanced, sessionEnded).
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

    // How the session records, by name; every part has the application's
    // value.
    struct Configuration {
        // Seconds of audio a live recording's provisional passes cover.
        double windowSeconds = 5;
        // Seconds of new audio after which a pass is made final.
        double refineSeconds = 15;
        // The least recorded seconds between two snapshots of a recording.
        double snapshotInterval = 15;
        // Where recordings are made; the application's recordings folder
        // when empty.
        QString recordingsDirectory{};
        // Seconds a live capture may stay silent before the watchdog
        // restarts it.
        double stallThreshold = 6;
        // Whether the live backend captures system audio through a process
        // tap where the system has one.
        bool preferProcessTap = false;
    };

    // The observed state, as one typed value. Each real change of a field
    // is reported once, after it was made, by changed(Field).
    struct State {
        CaptureState state = CaptureState::idle;
        // What the recording has to tell the user.
        std::optional<RecordingNotice> notice;
        std::optional<QString> lastRecordingPath;
        QString transcript;
        std::vector<double> paragraphStarts;
        QString committedTranscript;
        bool isInitializing = false;
        bool isWrappingUp = false;
        bool isImporting = false;
        bool isImportPaused = false;
        std::optional<double> importDuration;
        std::optional<QString> detectedLanguage;
        double elapsed = 0;
        std::optional<Date> startedAt;
        double lastDuration = 0;
        CaptureHealth captureHealth = CaptureHealth::healthy;
        TranscriptionHealth transcriptionHealth = TranscriptionHealth::healthy;
        // Seconds of the recording whose text is final.
        double committedThrough = 0;
        TranscriptLag transcriptLag;
        // The persisted settings.
        bool instantRecording = false;
        AudioSource audioSource = AudioSource::system;
        bool voiceIsolation = false;
        double autoStopSilence = 60;
    };
    // The fields of State, named in change reports.
    enum class Field {
        state,
        notice,
        lastRecordingPath,
        transcript,
        paragraphStarts,
        committedTranscript,
        isInitializing,
        isWrappingUp,
        isImporting,
        isImportPaused,
        importDuration,
        detectedLanguage,
        elapsed,
        startedAt,
        lastDuration,
        captureHealth,
        transcriptionHealth,
        committedThrough,
        transcriptLag,
        instantRecording,
        audioSource,
        voiceIsolation,
        autoStopSilence,
    };
    Q_ENUM(Field)
    // Whether the field is part of what a status line is made of (state,
    // capture health, initializing, wrapping up, importing, import pause).
    static bool isStatus(Field field);
    // Whether the field is part of an import's progress (importing, its
    // duration, the committed time).
    static bool isImportProgress(Field field);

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
    static constexpr double defaultAutoStopSilence = settings::autoStopSilence.fallback;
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

    // The reason the idle-sleep assertion gives.
    static const QString sleepAssertionReason;

    // The four settings are read from `defaults` once, here, and written back
    // when changed. A null backend is the live backend of the stored source.
    RecordingSession(std::unique_ptr<CaptureBackend> backend,
                     std::shared_ptr<Transcriber> transcriber, Configuration configuration,
                     std::shared_ptr<UserDefaults> defaults, Environment environment = {},
                     QObject* parent = nullptr);
    ~RecordingSession() override;

    // The source stored in `defaults` (system audio unless it says microphone).
    static AudioSource storedSource(const UserDefaults& defaults);

    const QString& recordingsDirectory() const { return config_.recordingsDirectory; }
    const Configuration& configuration() const { return config_; }

    // Observed state: the whole, and each field.
    const State& observed() const { return s_; }
    CaptureState state() const { return s_.state; }
    const std::optional<RecordingNotice>& notice() const { return s_.notice; }
    const std::optional<QString>& lastRecordingPath() const { return s_.lastRecordingPath; }
    const QString& transcript() const { return s_.transcript; }
    const std::vector<double>& paragraphStarts() const { return s_.paragraphStarts; }
    const QString& committedTranscript() const { return s_.committedTranscript; }
    bool isInitializing() const { return s_.isInitializing; }
    bool isWrappingUp() const { return s_.isWrappingUp; }
    bool isImporting() const { return s_.isImporting; }
    bool isImportPaused() const { return s_.isImportPaused; }
    const std::optional<double>& importDuration() const { return s_.importDuration; }
    const std::optional<QString>& detectedLanguage() const { return s_.detectedLanguage; }
    double elapsed() const { return s_.elapsed; }
    const std::optional<Date>& startedAt() const { return s_.startedAt; }
    double lastDuration() const { return s_.lastDuration; }
    CaptureHealth captureHealth() const { return s_.captureHealth; }
    TranscriptionHealth transcriptionHealth() const { return s_.transcriptionHealth; }
    // Seconds of the recording whose text is final.
    double committedThrough() const { return s_.committedThrough; }

    // Persisted settings.
    bool instantRecording() const { return s_.instantRecording; }
    // Writes the key on every assignment and applies the setting to the
    // speech model (applyInstantRecording()), also when the value is unchanged.
    void setInstantRecording(bool value);
    AudioSource audioSource() const { return s_.audioSource; }
    void setAudioSource(AudioSource value);
    bool voiceIsolation() const { return s_.voiceIsolation; }
    void setVoiceIsolation(bool value);
    // Seconds of silence after which a live recording stops; 0 never. Stored
    // and used as given.
    double autoStopSilence() const { return s_.autoStopSilence; }
    void setAutoStopSilence(double value);

    bool isActive() const { return s_.state != CaptureState::idle; }
    bool isPaused() const { return s_.state == CaptureState::paused; }
    bool isRecording() const { return s_.state == CaptureState::running; }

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
    // the final snapshot goes to the pending session (an empty recording is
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
    // trails. While the rest of an earlier recording is transcribed it keeps
    // where the text that currentSnapshot() holds ends.
    void keepUntranscribedRest();
    // Where the text of the recording at `recordingPath` ends when a quit left
    // the rest of its audio untranscribed; none otherwise.
    std::optional<double> untranscribedFrom(const QString& recordingPath) const;
    // Transcribes the audio of the finished recording on view from `from`
    // seconds to the end of its file, adding the text to its transcript, as
    // the wrap-up of a stop would have (the status is wrapping up, the lag
    // says how much is left, and no recording starts meanwhile). Its progress
    // is kept as a live recording's is: at most every snapshot interval, the
    // final text so far goes to the pending session (when that is the
    // recording's), and once it is stored the kept place moves to where that
    // text ends, so that a quit or a kill meanwhile loses nothing done. At
    // the end the whole text goes there too. Whether it reached the end; the
    // kept place is then forgotten.
    QCoro::Task<bool> transcribeRest(double from);
    // Whether that transcription runs.
    bool isTranscribingRest() const { return rest_.has_value(); }
    // A quit, prepared once, whichever way the application ends (its Quit,
    // a termination signal): keeps where the text of a live recording (or of
    // the rest of an earlier one being transcribed) ends, hands the snapshot
    // on view to the pending session, and has the recording file's header
    // made whole on the file executor, which finishes it before the session
    // goes. Nothing for an import or while idle; false then, and when it was
    // prepared already.
    bool prepareQuit();
    // The next start: puts the pending session an earlier run left (the
    // record `pending` took from the store, not on show yet) back on show,
    // as the finished recording with the notice that says so when idle, and
    // returns that record; none when there is none or it is on show. Its file's
    // header is then repaired and its length read on the file executor: the
    // session and the view take the file's length when it differs, and what
    // a quit left untranscribed is transcribed from the file into it.
    std::optional<Session> restorePendingSession(PendingSession& pending);
    // That file work is still under way.
    bool isRestoring() const { return restoringLength_; }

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

    // The snapshot the recording on view would report now (while the rest of
    // a quit recording is transcribed, with the text that is final so far).
    SessionSnapshot currentSnapshot() const;
    // Seconds of captured audio that the transcription has not taken yet (0
    // when nothing runs). Capture never waits for the transcriber, so on a
    // slow computer this grows; it is kept, never dropped.
    double transcriptionBacklogSeconds() const;
    // What the live page says of that backlog (TranscriptLag).
    const TranscriptLag& transcriptLag() const { return s_.transcriptLag; }

    // Where the recording's snapshots go: the pending session hears of each
    // start and takes each snapshot before the signals tell the observers.
    // While it waits (an unsaved session), start() and importAudioFile()
    // refuse, whatever the controls offer. Not kept alive; none: the
    // snapshots only go to the signals.
    void setPendingSession(PendingSession* pending);
    PendingSession* pendingSession() const { return pending_; }

    // The running count of silent seconds for the silence auto-stop.
    transcription::SilenceRun silenceRun;
    // How many seconds of audio an import may read ahead of its transcription.
    double importReadAheadSeconds = 60;
    // The read-ahead limiter of the running import.
    std::shared_ptr<ReadAhead> importReadAhead;

signals:
    // A recording's speech model is about to load (also for a live start that
    // failed): what the previous recording left on show is over. Nothing is
    // awaited.
    void sessionStarting();
    // The running recording, at most once per snapshot interval.
    void sessionAdvanced(const kr::session::SessionSnapshot& snapshot);
    // The finished recording.
    void sessionEnded(const kr::session::SessionSnapshot& snapshot);
    // One field of the observed state changed (observed()).
    void changed(kr::session::RecordingSession::Field field);

private:
    friend struct RecordingSessionTestAccess;

    // Awaits the end of a running stop().
    struct StopWait {
        RecordingSession* session;
        bool await_ready() const { return !session->s_.isWrappingUp; }
        void await_suspend(std::coroutine_handle<> h) { session->stopWaiters_.push_back(h); }
        void await_resume() const {}
    };

    // Sets one observed field; reports only a real change.
    template <typename T>
    void set(Field field, T State::*member, std::type_identity_t<T> value) {
        if (s_.*member == value)
            return;
        s_.*member = std::move(value);
        emit changed(field);
    }
    // The controller's health as it changes, and what the user is told of a
    // sound that went away and came back.
    void noteCaptureHealth(CaptureHealth value);
    // Works the lag out again from the backlog and the recording's state.
    void followBacklog();
    bool showsNoNotice() const { return !s_.notice || s_.notice->isBlank(); }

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
    // The recording starts (the pending session heard of it as start()
    // began), advances and ends: to the pending session, then to the
    // signals.
    void reportStarting();
    void reportAdvanced(const SessionSnapshot& snapshot);
    void reportEnded(const SessionSnapshot& snapshot);
    bool pendingSessionWaits() const { return pending_ && pending_->waits(); }
    // Takes the sleep assertion, and says so when the computer may sleep anyway.
    void holdComputerAwake();
    // Lets the assertion go; a warning that sleep may cut the recording goes
    // with it, since nothing is recorded that sleep could cut.
    void releaseComputer();
    void snapshotOnInterval(double now);
    SessionSnapshot snapshot(double now) const;
    double recordedSeconds(double now) const;

    // The file work of restorePendingSession().
    static QCoro::Task<void> takeRestoredLength(QPointer<RecordingSession> self,
                                                QPointer<PendingSession> pending, QString path,
                                                QUuid id);
    // The rest of a quit recording, as transcribeRest() takes it.
    QCoro::Task<bool> transcribeRestOf(QString path, double from);
    void showRest();
    // The recording on view with the text of the rest that is final, and the
    // second at which that text ends.
    SessionSnapshot restSnapshot() const;
    double restKeptThrough() const;
    // The pending session is the recording whose rest is transcribed.
    bool pendingHoldsRest() const;
    // Hands restSnapshot() to the pending session, and keeps where its text
    // ends once it is stored.
    QCoro::Task<void> keepRestProgress();
    void keepRestFrom(double seconds);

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

    State s_;

    // Plain state.
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<Transcriber> transcriber_;
    Configuration config_;
    // Monotonic seconds of the last snapshot handed out.
    std::optional<double> lastSnapshotAt_;
    // The recorded time of the latest snapshot.
    double snapshotRecorded_ = 0;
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
    // A change of source or voice isolation that could not rebuild the backend
    // because a recording ran; the backend is rebuilt once the recorder is idle.
    bool backendIsStale_ = false;
    CancellableTask<void> instantApply_;

    // The rest of a quit recording while transcribeRest() takes it up.
    struct Rest {
        QString path;
        // Where it begins, on the recording's time line.
        double from = 0;
        // Its text, on the recording's time line.
        transcription::TranscriptAccumulator text;
        // Seconds of the recording through which that text is final.
        double committedThrough = 0;
        // What the session held before it.
        QString base;
        std::vector<double> baseStarts;
        // Monotonic seconds of the latest snapshot.
        double snapshotAt = 0;
    };
    std::optional<Rest> rest_;
    bool quitPrepared_ = false;
    bool restoringLength_ = false;

    Environment env_;
    QPointer<PendingSession> pending_;
    // Asked as the session goes: the transcription it started stops where it
    // is rather than waiting on the recognizer past the process's objects.
    std::stop_source gone_;
    // Disk work (folders, probes, crops, deletions) off the owner's thread.
    // Each job becomes a future before it is awaited: g++ 12 destroys the
    // captures of a lambda (and the members of a braced temporary) twice when
    // it is a temporary inside a co_await expression.
    SerialExecutor files_{QStringLiteral("capture.files")};
};

} // namespace kr::session
