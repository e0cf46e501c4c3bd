#include "KRSession/RecordingSession.h"

#include <KRAudioCapture/AudioFileDuration.h>
#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRCore/ProcessingRate.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <cmath>

namespace kr::session {

const QString RecordingSession::instantRecordingKey = QStringLiteral("capture.instantRecording");
const QString RecordingSession::audioSourceKey = QStringLiteral("capture.audioSource");
const QString RecordingSession::voiceIsolationKey = QStringLiteral("capture.voiceIsolation");
const QString RecordingSession::autoStopSilenceKey = QStringLiteral("capture.autoStopSilence");
const QString RecordingSession::untranscribedRestKey = QStringLiteral("capture.untranscribedRest");
const QString RecordingSession::sleepAssertionReason = QStringLiteral("Kestrel Room is recording");

namespace {

template <typename T>
bool assign(T& field, const T& value) {
    const bool changed = !(field == value);
    field = value;
    return changed;
}

// Runs the applications of the instant-recording setting one after another.
QCoro::Task<void> applyAfter(QPointer<RecordingSession> self, CancellableTask<void> previous,
                             std::function<QCoro::Task<void>(RecordingSession&)> body) {
    co_await previous.result();
    if (self)
        co_await body(*self);
}

} // namespace

AudioSource RecordingSession::storedSource(const UserDefaults& defaults) {
    const std::optional<QString> raw = defaults.stringValue(audioSourceKey);
    return raw && *raw == QLatin1String("microphone") ? AudioSource::microphone
                                                      : AudioSource::system;
}

RecordingSession::RecordingSession(std::unique_ptr<CaptureBackend> backend,
                                   std::shared_ptr<Transcriber> transcriber, double windowSeconds,
                                   double refineSeconds, double snapshotInterval,
                                   QString recordingsDirectory,
                                   std::shared_ptr<UserDefaults> defaults, double stallThreshold,
                                   Environment environment, QObject* parent)
    : QObject(parent), defaults_(defaults ? std::move(defaults) : UserDefaults::standard()),
      transcriber_(std::move(transcriber)), windowSeconds_(windowSeconds),
      refineSeconds_(refineSeconds), snapshotInterval_(snapshotInterval),
      recordingsDirectory_(std::move(recordingsDirectory)), stallThreshold_(stallThreshold),
      env_(std::move(environment)) {
    if (!env_.clock)
        env_.clock = session::SessionClock::system();
    if (!env_.makeBackend)
        env_.makeBackend = CaptureBackendFactory::make;
    if (!env_.keepAwake)
        env_.keepAwake = session::KeepAwake::system();
    if (!env_.wake)
        env_.wake = std::make_shared<session::DBusWakeMonitor>();
    controller_ = std::make_shared<CaptureController>(std::move(backend), env_.clock);
    keepAwake_ = env_.keepAwake(session::KeepAwake::Kind::display, sleepAssertionReason);

    // Read once; nothing is written back until a setting changes.
    instantRecording_ = defaults_->boolean(instantRecordingKey);
    audioSource_ = storedSource(*defaults_);
    voiceIsolation_ = defaults_->boolean(voiceIsolationKey);
    autoStopSilence_ = defaults_->contains(autoStopSilenceKey)
                           ? defaults_->doubleValue(autoStopSilenceKey).value_or(0)
                           : defaultAutoStopSilence;

    bindHealthConsumer();
}

RecordingSession::~RecordingSession() {
    // A capture nobody can stop any more is stopped here, so that its file is
    // closed and an import's reader does not wait for a transcription that
    // never comes.
    if (controller_->state() != CaptureState::idle)
        controller_->stop();
    tickTask_.cancel();
    watchdogTask_.cancel();
    healthTask_.cancel();
    problemTask_.cancel();
    chunkTask_.cancel();
    if (healthStream_)
        healthStream_->cancel();
    if (problemStream_)
        problemStream_->cancel();
    if (chunkContinuation_)
        chunkContinuation_->finish();
    QObject::disconnect(wakeConnection_);
    // Whoever waits for a stop learns on a later turn that the session is gone.
    for (auto h : std::exchange(stopWaiters_, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Observed fields

void RecordingSession::setState(CaptureState value) {
    if (!assign(state_, value))
        return;
    emit stateChanged();
    emit statusChanged();
}

void RecordingSession::setNotice(const std::optional<RecordingNotice>& value) {
    if (assign(notice_, value))
        emit noticeChanged();
}

void RecordingSession::showNotice(RecordingNotice notice) {
    if (showsNoNotice())
        setNotice(std::move(notice));
}

void RecordingSession::replaceNotice(RecordingNotice notice) {
    setNotice(std::move(notice));
}

void RecordingSession::setTranscriptionHealth(session::TranscriptionHealth value) {
    if (assign(transcriptionHealth_, value))
        emit transcriptionHealthChanged();
}

void RecordingSession::setLastRecordingPath(std::optional<QString> value) {
    if (assign(lastRecordingPath_, value))
        emit lastRecordingPathChanged();
}

void RecordingSession::setTranscript(QString value) {
    if (assign(transcript_, value))
        emit transcriptChanged();
}

void RecordingSession::setParagraphStarts(std::vector<double> value) {
    if (assign(paragraphStarts_, value))
        emit paragraphStartsChanged();
}

void RecordingSession::setCommittedTranscript(QString value) {
    if (assign(committedTranscript_, value))
        emit committedTranscriptChanged();
}

void RecordingSession::setInitializing(bool value) {
    if (!assign(isInitializing_, value))
        return;
    emit isInitializingChanged();
    emit statusChanged();
}

void RecordingSession::setWrappingUp(bool value) {
    if (!assign(isWrappingUp_, value))
        return;
    emit isWrappingUpChanged();
    emit statusChanged();
}

void RecordingSession::setImporting(bool value) {
    if (!assign(isImporting_, value))
        return;
    emit isImportingChanged();
    emit statusChanged();
    emit importProgressChanged();
}

void RecordingSession::setImportPaused(bool value) {
    if (!assign(isImportPaused_, value))
        return;
    emit isImportPausedChanged();
    emit statusChanged();
}

void RecordingSession::setImportDuration(std::optional<double> value) {
    if (!assign(importDuration_, value))
        return;
    emit importDurationChanged();
    emit importProgressChanged();
}

void RecordingSession::setDetectedLanguage(std::optional<QString> value) {
    if (assign(detectedLanguage_, value))
        emit detectedLanguageChanged();
}

void RecordingSession::setElapsed(double value) {
    if (assign(elapsed_, value))
        emit elapsedChanged();
}

void RecordingSession::setStartedAt(std::optional<Date> value) {
    if (assign(startedAt_, value))
        emit startedAtChanged();
}

void RecordingSession::setLastDuration(double value) {
    if (assign(lastDuration_, value))
        emit lastDurationChanged();
}

void RecordingSession::setCaptureHealth(CaptureHealth value) {
    if (!assign(captureHealth_, value))
        return;
    emit captureHealthChanged();
    emit statusChanged();
}

void RecordingSession::setCommittedThrough(double value) {
    if (!assign(committedThrough_, value))
        return;
    emit committedThroughChanged();
    emit importProgressChanged();
}

// ---------------------------------------------------------------------------
// Settings

void RecordingSession::setInstantRecording(bool value) {
    if (assign(instantRecording_, value))
        emit instantRecordingChanged();
    defaults_->set(instantRecordingKey, value);
    // Started, not awaited: the setter returns at once.
    [[maybe_unused]] auto applying = applyInstantRecording();
}

void RecordingSession::setAudioSource(AudioSource value) {
    if (!assign(audioSource_, value))
        return;
    emit audioSourceChanged();
    defaults_->set(audioSourceKey, rawValue(value));
    followSettings();
}

void RecordingSession::setVoiceIsolation(bool value) {
    if (!assign(voiceIsolation_, value))
        return;
    emit voiceIsolationChanged();
    defaults_->set(voiceIsolationKey, value);
    followSettings();
}

void RecordingSession::setAutoStopSilence(double value) {
    if (!assign(autoStopSilence_, value))
        return;
    emit autoStopSilenceChanged();
    defaults_->set(autoStopSilenceKey, value);
    silenceRun.reset();
}

QCoro::Task<void> RecordingSession::applyInstantRecording() {
    const CancellableTask<void> previous = instantApply_;
    QPointer<RecordingSession> self(this);
    const auto mine = CancellableTask<void>::start([self, previous](std::stop_token) {
        return applyAfter(self, previous, [](RecordingSession& session) {
            return session.applyInstantRecordingNow();
        });
    });
    instantApply_ = mine;
    co_await mine.result();
}

QCoro::Task<void> RecordingSession::applyInstantRecordingNow() {
    QPointer<RecordingSession> self(this);
    const auto transcriber = transcriber_;
    if (instantRecording_) {
        if (isInitializing_ || state_ != CaptureState::idle)
            co_return;
        setInitializing(true);
        try {
            co_await transcriber->prepare();
        } catch (const std::exception&) {
            // Not said here: the next recording loads the model itself and
            // says why it could not.
        }
        if (self)
            setInitializing(false);
        co_return;
    }
    // A recording being set up (a start, or an import loading its model) keeps
    // its model; its stop releases it by the setting then.
    if (state_ != CaptureState::idle || isStarting_ || isImporting_)
        co_return;
    co_await transcriber->release();
}

std::unique_ptr<CaptureBackend> RecordingSession::makeLiveBackend() const {
    return env_.makeBackend(audioSource_, false, voiceIsolation_);
}

void RecordingSession::replaceController(std::unique_ptr<CaptureBackend> backend) {
    controller_ = std::make_shared<CaptureController>(std::move(backend), env_.clock);
    bindHealthConsumer();
}

void RecordingSession::rebuildBackend() {
    if (state_ != CaptureState::idle) {
        backendIsStale_ = true;
        return;
    }
    backendIsStale_ = false;
    replaceController(makeLiveBackend());
}

void RecordingSession::followSettings() {
    // While a recording runs or is being set up the setting is only stored; the
    // backend follows as soon as the recorder is idle again, so the next
    // recording never runs on a source or voice isolation the user changed.
    if (isStarting_ || isImporting_) {
        backendIsStale_ = true;
        return;
    }
    rebuildBackend();
}

// ---------------------------------------------------------------------------
// The finished session

void RecordingSession::clearFinishedSession() {
    if (state_ != CaptureState::idle || isWrappingUp_)
        return;
    setNotice(std::nullopt);
    setTranscript(QString());
    setCommittedTranscript(QString());
    setParagraphStarts({});
    setCommittedThrough(0);
    setDetectedLanguage(std::nullopt);
    languageVotes_.clear();
    accumulator_ = {};
    setLastRecordingPath(std::nullopt);
    setLastDuration(0);
    setStartedAt(std::nullopt);
}

void RecordingSession::restoreFinishedSession(QString transcript,
                                              std::vector<double> paragraphStarts,
                                              std::optional<QString> audioPath, Date startedAt,
                                              double duration,
                                              std::optional<QString> detectedLanguage) {
    if (state_ != CaptureState::idle || isWrappingUp_)
        return;
    setTranscript(transcript);
    setCommittedTranscript(transcript);
    setParagraphStarts(std::move(paragraphStarts));
    setCommittedThrough(duration);
    setLastDuration(duration);
    setLastRecordingPath(std::move(audioPath));
    setStartedAt(startedAt);
    setDetectedLanguage(std::move(detectedLanguage));
    // Back without a word it would look like a recording just made: say that
    // it is the one an earlier run left unsaved, and how much of it there is.
    setNotice(RecordingNotice::interrupted(startedAt, duration));
}

std::optional<double> RecordingSession::duration(const QString& path) {
    return audioFileDuration(path);
}

QCoro::Task<std::optional<double>> RecordingSession::durationOnDisk(QString path) {
    const QFuture<std::optional<double>> probe =
        files_.run([path] { return audioFileDuration(path); });
    co_return co_await probe;
}

session::SessionSnapshot RecordingSession::currentSnapshot() const {
    session::SessionSnapshot s = snapshot(env_.clock->seconds());
    if (state_ == CaptureState::idle && !isWrappingUp_)
        s.duration = lastDuration_;
    return s;
}

session::SessionSnapshot RecordingSession::snapshot(double now) const {
    session::SessionSnapshot s;
    s.transcript = transcript_;
    s.paragraphStarts = paragraphStarts_;
    s.audioPath = lastRecordingPath_;
    s.startedAt = startedAt_ ? *startedAt_ : env_.clock->wallNow();
    s.duration = importDuration_ ? *importDuration_ : recordedSeconds(now);
    s.detectedLanguage = detectedLanguage_;
    return s;
}

double RecordingSession::transcriptionBacklogSeconds() const {
    if (state_ == CaptureState::idle || !capturedCount_ || !consumedCount_)
        return 0;
    return double(std::max<int64_t>(0, capturedCount_->load() - consumedCount_->load())) /
           processingSampleRate;
}

void RecordingSession::followBacklog() {
    using Kind = TranscriptLag::Kind;
    const double backlog = std::floor(transcriptionBacklogSeconds());
    TranscriptLag lag = transcriptLag_;
    if (state_ == CaptureState::idle) {
        lag = TranscriptLag::none();
    } else if (isWrappingUp_) {
        // A backlog that outlasts the stop is said to the end, so the user
        // sees that the rest is being transcribed.
        lag = backlog > 0 || lag.kind == Kind::finishing ? TranscriptLag::finishing(backlog)
                                                         : TranscriptLag::none();
    } else if (backlog > refineWindowSeconds) {
        lag = TranscriptLag::behind(backlog);
    } else if (lag.kind == Kind::behind) {
        // Caught up once passes are provisional again, not at the first
        // second under the window: it would flicker between the two.
        lag = backlog * processingSampleRate < double(RecordingRun::provisionalBacklogLimit)
                  ? TranscriptLag::caughtUp()
                  : TranscriptLag::behind(backlog);
    }
    if (lag == transcriptLag_)
        return;
    transcriptLag_ = lag;
    emit transcriptLagChanged();
}

double RecordingSession::recordedSeconds(double now) const {
    return accumulatedElapsed_ + (segmentStart_ ? std::max(0.0, now - *segmentStart_) : 0.0);
}

} // namespace kr::session
