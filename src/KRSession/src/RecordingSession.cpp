#include "KRSession/RecordingSession.h"

#include <KRAudioCapture/AudioFileDuration.h>
#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/Settings.h>
#include <KRPersistence/RecordingFiles.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <cmath>

namespace kr::session {

const QString RecordingSession::sleepAssertionReason = QStringLiteral("Kestrel Room is recording");

namespace {

// Runs the applications of the instant-recording setting one after another.
QCoro::Task<void> applyAfter(QPointer<RecordingSession> self, CancellableTask<void> previous,
                             std::function<QCoro::Task<void>(RecordingSession&)> body) {
    co_await previous.result();
    if (self)
        co_await body(*self);
}

} // namespace

AudioSource RecordingSession::storedSource(const UserDefaults& defaults) {
    return settings::audioSource.value(defaults) == QLatin1String("microphone")
               ? AudioSource::microphone
               : AudioSource::system;
}

RecordingSession::RecordingSession(std::unique_ptr<CaptureBackend> backend,
                                   std::shared_ptr<Transcriber> transcriber,
                                   Configuration configuration,
                                   std::shared_ptr<UserDefaults> defaults, Environment environment,
                                   QObject* parent)
    : QObject(parent), defaults_(defaults ? std::move(defaults) : UserDefaults::standard()),
      transcriber_(std::move(transcriber)), config_(std::move(configuration)),
      env_(std::move(environment)) {
    if (config_.recordingsDirectory.isEmpty())
        config_.recordingsDirectory = recordings::defaultFolder();
    if (!env_.clock)
        env_.clock = session::SessionClock::system();
    if (!env_.makeBackend)
        env_.makeBackend = CaptureBackendFactory::make;
    if (!env_.keepAwake)
        env_.keepAwake = session::KeepAwake::system();
    if (!env_.wake)
        env_.wake = std::make_shared<session::DBusWakeMonitor>();
    // Read once; nothing is written back until a setting changes.
    s_.instantRecording = settings::instantRecording.value(*defaults_);
    s_.audioSource = storedSource(*defaults_);
    s_.voiceIsolation = settings::voiceIsolation.value(*defaults_);
    s_.autoStopSilence = settings::autoStopSilence.isStored(*defaults_)
                             ? settings::autoStopSilence.stored(*defaults_).value_or(0)
                             : settings::autoStopSilence.fallback;
    controller_ = std::make_shared<CaptureController>(
        backend ? std::move(backend) : makeLiveBackend(), env_.clock);
    keepAwake_ = env_.keepAwake(session::KeepAwake::Kind::display, sleepAssertionReason);

    bindHealthConsumer();
}

RecordingSession::~RecordingSession() {
    // First, so that no pass of the recognizer begins from here on.
    gone_.request_stop();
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

void RecordingSession::showNotice(RecordingNotice notice) {
    if (showsNoNotice())
        set(Field::notice, &State::notice, std::move(notice));
}

void RecordingSession::replaceNotice(RecordingNotice notice) {
    set(Field::notice, &State::notice, std::move(notice));
}

bool RecordingSession::isStatus(Field field) {
    switch (field) {
    case Field::state:
    case Field::captureHealth:
    case Field::isInitializing:
    case Field::isWrappingUp:
    case Field::isImporting:
    case Field::isImportPaused:
        return true;
    default:
        return false;
    }
}

bool RecordingSession::isImportProgress(Field field) {
    return field == Field::isImporting || field == Field::importDuration ||
           field == Field::committedThrough;
}

// ---------------------------------------------------------------------------
// Settings

void RecordingSession::setInstantRecording(bool value) {
    set(Field::instantRecording, &State::instantRecording, value);
    settings::instantRecording.store(*defaults_, value);
    // Started, not awaited: the setter returns at once.
    [[maybe_unused]] auto applying = applyInstantRecording();
}

void RecordingSession::setAudioSource(AudioSource value) {
    if (s_.audioSource == value)
        return;
    set(Field::audioSource, &State::audioSource, value);
    settings::audioSource.store(*defaults_, rawValue(value));
    followSettings();
}

void RecordingSession::setVoiceIsolation(bool value) {
    if (s_.voiceIsolation == value)
        return;
    set(Field::voiceIsolation, &State::voiceIsolation, value);
    settings::voiceIsolation.store(*defaults_, value);
    followSettings();
}

void RecordingSession::setAutoStopSilence(double value) {
    if (s_.autoStopSilence == value)
        return;
    set(Field::autoStopSilence, &State::autoStopSilence, value);
    settings::autoStopSilence.store(*defaults_, value);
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
    if (s_.instantRecording) {
        if (s_.isInitializing || s_.state != CaptureState::idle)
            co_return;
        set(Field::isInitializing, &State::isInitializing, true);
        try {
            co_await transcriber->prepare();
        } catch (const std::exception&) {
            // Not said here: the next recording loads the model itself and
            // says why it could not.
        }
        if (self)
            set(Field::isInitializing, &State::isInitializing, false);
        co_return;
    }
    // A recording being set up (a start, or an import loading its model) keeps
    // its model; its stop releases it by the setting then.
    if (s_.state != CaptureState::idle || isStarting_ || s_.isImporting)
        co_return;
    co_await transcriber->release();
}

std::unique_ptr<CaptureBackend> RecordingSession::makeLiveBackend() const {
    return env_.makeBackend(s_.audioSource, config_.preferProcessTap, s_.voiceIsolation);
}

void RecordingSession::replaceController(std::unique_ptr<CaptureBackend> backend) {
    controller_ = std::make_shared<CaptureController>(std::move(backend), env_.clock);
    bindHealthConsumer();
}

void RecordingSession::rebuildBackend() {
    if (s_.state != CaptureState::idle) {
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
    if (isStarting_ || s_.isImporting) {
        backendIsStale_ = true;
        return;
    }
    rebuildBackend();
}

// ---------------------------------------------------------------------------
// The finished session

void RecordingSession::clearFinishedSession() {
    if (s_.state != CaptureState::idle || s_.isWrappingUp)
        return;
    set(Field::notice, &State::notice, std::nullopt);
    set(Field::transcript, &State::transcript, QString());
    set(Field::committedTranscript, &State::committedTranscript, QString());
    set(Field::paragraphStarts, &State::paragraphStarts, {});
    set(Field::committedThrough, &State::committedThrough, 0);
    set(Field::detectedLanguage, &State::detectedLanguage, std::nullopt);
    languageVotes_.clear();
    accumulator_ = {};
    set(Field::lastRecordingPath, &State::lastRecordingPath, std::nullopt);
    set(Field::lastDuration, &State::lastDuration, 0);
    set(Field::startedAt, &State::startedAt, std::nullopt);
}

void RecordingSession::restoreFinishedSession(QString transcript,
                                              std::vector<double> paragraphStarts,
                                              std::optional<QString> audioPath, Date startedAt,
                                              double duration,
                                              std::optional<QString> detectedLanguage) {
    if (s_.state != CaptureState::idle || s_.isWrappingUp)
        return;
    set(Field::transcript, &State::transcript, transcript);
    set(Field::committedTranscript, &State::committedTranscript, transcript);
    set(Field::paragraphStarts, &State::paragraphStarts, std::move(paragraphStarts));
    set(Field::committedThrough, &State::committedThrough, duration);
    set(Field::lastDuration, &State::lastDuration, duration);
    set(Field::lastRecordingPath, &State::lastRecordingPath, std::move(audioPath));
    set(Field::startedAt, &State::startedAt, startedAt);
    set(Field::detectedLanguage, &State::detectedLanguage, std::move(detectedLanguage));
    // Back without a word it would look like a recording just made: say that
    // it is the one an earlier run left unsaved, and how much of it there is;
    // one quit before its transcript was done is not one cut short.
    const bool quitUnfinished = s_.lastRecordingPath && untranscribedFrom(*s_.lastRecordingPath);
    set(Field::notice, &State::notice,
        quitUnfinished ? RecordingNotice::quitUnfinished(startedAt, duration)
                       : RecordingNotice::interrupted(startedAt, duration));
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
    if (rest_)
        return restSnapshot();
    session::SessionSnapshot s = snapshot(env_.clock->seconds());
    if (s_.state == CaptureState::idle && !s_.isWrappingUp)
        s.duration = s_.lastDuration;
    return s;
}

session::SessionSnapshot RecordingSession::snapshot(double now) const {
    session::SessionSnapshot s;
    s.transcript = s_.transcript;
    s.paragraphStarts = s_.paragraphStarts;
    s.audioPath = s_.lastRecordingPath;
    s.startedAt = s_.startedAt ? *s_.startedAt : env_.clock->wallNow();
    s.duration = s_.importDuration ? *s_.importDuration : recordedSeconds(now);
    s.detectedLanguage = s_.detectedLanguage;
    return s;
}

double RecordingSession::transcriptionBacklogSeconds() const {
    if (s_.state == CaptureState::idle || !capturedCount_ || !consumedCount_)
        return 0;
    return double(std::max<int64_t>(0, capturedCount_->load() - consumedCount_->load())) /
           processingSampleRate;
}

void RecordingSession::followBacklog() {
    using Kind = TranscriptLag::Kind;
    const double backlog = std::floor(transcriptionBacklogSeconds());
    TranscriptLag lag = s_.transcriptLag;
    if (s_.state == CaptureState::idle) {
        lag = TranscriptLag::none();
    } else if (s_.isWrappingUp) {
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
    if (lag == s_.transcriptLag)
        return;
    s_.transcriptLag = lag;
    emit changed(Field::transcriptLag);
}

double RecordingSession::recordedSeconds(double now) const {
    return accumulatedElapsed_ + (segmentStart_ ? std::max(0.0, now - *segmentStart_) : 0.0);
}

} // namespace kr::session
