#include "capture/CaptureViewModel.h"

#include "KRDocuments/Messages.h"
#include "app/ModelAdvice.h"

#include <KRAudioCapture/AudioFileDuration.h>
#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRPersistence/RecordingFiles.h>
#include <KRTranscription/WhisperTranscriber.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kr::ui {

const QString CaptureViewModel::instantRecordingKey = QStringLiteral("capture.instantRecording");
const QString CaptureViewModel::audioSourceKey = QStringLiteral("capture.audioSource");
const QString CaptureViewModel::voiceIsolationKey = QStringLiteral("capture.voiceIsolation");
const QString CaptureViewModel::autoStopSilenceKey = QStringLiteral("capture.autoStopSilence");
const QString CaptureViewModel::sleepAssertionReason = QStringLiteral("Kestrel Room is recording");

const QString& CaptureViewModel::couldNotStartMessage() {
    static const QString text =
        message(QStringLiteral("Couldn't start recording. Check that Kestrel Room is allowed to "
                               "record in Settings ▸ Privacy, then try again."));
    return text;
}

QString CaptureViewModel::cannotWriteMessage(const QString& folder, const QString& reason) {
    return formatted(message(QStringLiteral("Kestrel Room cannot write to %@: %@")),
                     {QDir::toNativeSeparators(folder), reason});
}

QString CaptureViewModel::unreadableImportMessage(const QString& path,
                                                  const AudioFileError& error) {
    using R = AudioFileError::Reason;
    QString why;
    switch (error.reason()) {
    case R::cannotOpen:
        why = message(QStringLiteral("the file can't be opened"));
        break;
    case R::notARegularFile:
        why = message(QStringLiteral("it is not a regular file"));
        break;
    case R::notAudio:
        why = message(QStringLiteral("it is not an audio or video file"));
        break;
    case R::noAudioTrack:
        why = message(QStringLiteral("it has no sound track"));
        break;
    case R::unsupportedCodec:
        why = message(QStringLiteral("its sound is in a format that can't be decoded"));
        break;
    default:
        why = message(QStringLiteral("reading it failed"));
        break;
    }
    const QString detail = error.detail();
    if (!detail.isEmpty())
        why += QStringLiteral(" (") + detail + QLatin1Char(')');
    return formatted(message(QStringLiteral("Couldn't read “%@” as audio: %@.")),
                     {QFileInfo(path).fileName(), why});
}

const QString& CaptureViewModel::mayFallAsleepMessage() {
    static const QString text =
        message(QStringLiteral("The computer may go to sleep during this recording: the system "
                               "did not let Kestrel Room keep it awake."));
    return text;
}

const QString& CaptureViewModel::transcriptionUnavailableMessage() {
    static const QString text =
        message(QStringLiteral("Transcription unavailable — recording audio only."));
    return text;
}

const QString& CaptureViewModel::transcriptionFailingMessage() {
    static const QString text =
        message(QStringLiteral("Transcription keeps failing, so part of this recording has no "
                               "transcript. The audio is still being recorded."));
    return text;
}

const QString& CaptureViewModel::recordingWriteFailedMessage() {
    static const QString text =
        message(QStringLiteral("The recording can't be written to disk, so part of its audio is "
                               "missing. Check that the disk has free space."));
    return text;
}

namespace {

template <typename T>
bool assign(T& field, const T& value) {
    const bool changed = !(field == value);
    field = value;
    return changed;
}

AudioSource storedSource(const UserDefaults& defaults) {
    const std::optional<QString> raw = defaults.stringValue(CaptureViewModel::audioSourceKey);
    return raw && *raw == QLatin1String("microphone") ? AudioSource::microphone
                                                      : AudioSource::system;
}

std::unique_ptr<CaptureBackend> applicationBackend(bool preferProcessTap) {
    const auto defaults = UserDefaults::standard();
    return CaptureBackendFactory::make(storedSource(*defaults), preferProcessTap,
                                       defaults->boolean(CaptureViewModel::voiceIsolationKey));
}

std::shared_ptr<transcription::Transcriber>
applicationTranscriber(const ModelFolders::Lookup& speechModel) {
    std::optional<QUrl> folder;
    if (speechModel.folder)
        folder = QUrl::fromLocalFile(*speechModel.folder);
    return std::make_shared<transcription::WhisperTranscriber>(QStringLiteral("asr"), folder);
}

CaptureViewModel::Environment applicationEnvironment(ModelFolders::Lookup speechModel) {
    CaptureViewModel::Environment environment;
    environment.speechModel = std::move(speechModel);
    return environment;
}

// Runs the applications of the instant-recording setting one after another.
QCoro::Task<void> applyAfter(QPointer<CaptureViewModel> self, CancellableTask<void> previous,
                             std::function<QCoro::Task<void>(CaptureViewModel&)> body) {
    co_await previous.result();
    if (self)
        co_await body(*self);
}

} // namespace

CaptureViewModel::CaptureViewModel(std::unique_ptr<CaptureBackend> backend,
                                   std::shared_ptr<Transcriber> transcriber, double windowSeconds,
                                   double refineSeconds, double snapshotInterval,
                                   std::optional<QString> recordingsDirectory,
                                   std::shared_ptr<UserDefaults> defaults, double stallThreshold,
                                   Environment environment, QObject* parent)
    : QObject(parent), defaults_(defaults ? std::move(defaults) : UserDefaults::standard()),
      transcriber_(std::move(transcriber)), windowSeconds_(windowSeconds),
      refineSeconds_(refineSeconds), snapshotInterval_(snapshotInterval),
      recordingsDirectory_(recordingsDirectory ? *recordingsDirectory
                                               : recordings::defaultFolder()),
      stallThreshold_(stallThreshold), env_(std::move(environment)) {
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

CaptureViewModel::CaptureViewModel(bool preferProcessTap, QObject* parent)
    : CaptureViewModel(preferProcessTap, ModelFolders::find(QStringLiteral("asr")), parent) {}

CaptureViewModel::CaptureViewModel(bool preferProcessTap, ModelFolders::Lookup speechModel,
                                   QObject* parent)
    : CaptureViewModel(applicationBackend(preferProcessTap), applicationTranscriber(speechModel), 5,
                       15, 15, std::nullopt, UserDefaults::standard(), 6,
                       applicationEnvironment(speechModel), parent) {}

CaptureViewModel::~CaptureViewModel() {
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
    // Whoever waits for a stop learns on a later turn that the model is gone.
    for (auto h : std::exchange(stopWaiters_, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

std::optional<QString> CaptureViewModel::speechModelFolder() {
    return ModelFolders::find(QStringLiteral("asr")).folder;
}

QString CaptureViewModel::speechModelUnavailableMessage(const QString& failure) const {
    if (!env_.speechModel)
        return transcriptionUnavailableMessage();
    const ModelFolders::Lookup& lookup = *env_.speechModel;
    const QString advice = lookup.folder
                               ? ModelAdvice::loadFailed(lookup.name, *lookup.folder, failure)
                               : ModelAdvice::notFound(lookup);
    return transcriptionUnavailableMessage() + u' ' + advice;
}

// ---------------------------------------------------------------------------
// Observed fields

CaptureStatusInputs CaptureViewModel::statusInputs() const {
    return {state_, captureHealth_, isInitializing_, isWrappingUp_, isImporting_, isImportPaused_};
}

void CaptureViewModel::setState(CaptureState value) {
    if (!assign(state_, value))
        return;
    emit stateChanged();
    emit statusChanged();
}

void CaptureViewModel::setLastError(std::optional<QString> value) {
    errorIsFailingTranscription_ = false;
    if (assign(lastError_, value))
        emit lastErrorChanged();
}

void CaptureViewModel::showNotice(const QString& text) {
    if (!lastError_ || lastError_->isEmpty())
        setLastError(text);
}

void CaptureViewModel::setTranscriptionHealth(session::TranscriptionHealth value) {
    if (assign(transcriptionHealth_, value))
        emit transcriptionHealthChanged();
}

void CaptureViewModel::setLastRecordingURL(std::optional<QString> value) {
    if (assign(lastRecordingURL_, value))
        emit lastRecordingURLChanged();
}

void CaptureViewModel::setTranscript(QString value) {
    if (assign(transcript_, value))
        emit transcriptChanged();
}

void CaptureViewModel::setParagraphStarts(std::vector<double> value) {
    if (assign(paragraphStarts_, value))
        emit paragraphStartsChanged();
}

void CaptureViewModel::setCommittedTranscript(QString value) {
    if (assign(committedTranscript_, value))
        emit committedTranscriptChanged();
}

void CaptureViewModel::setInitializing(bool value) {
    if (!assign(isInitializing_, value))
        return;
    emit isInitializingChanged();
    emit statusChanged();
}

void CaptureViewModel::setWrappingUp(bool value) {
    if (!assign(isWrappingUp_, value))
        return;
    emit isWrappingUpChanged();
    emit statusChanged();
}

void CaptureViewModel::setImporting(bool value) {
    if (!assign(isImporting_, value))
        return;
    emit isImportingChanged();
    emit statusChanged();
    emit importProgressChanged();
}

void CaptureViewModel::setImportPaused(bool value) {
    if (!assign(isImportPaused_, value))
        return;
    emit isImportPausedChanged();
    emit statusChanged();
}

void CaptureViewModel::setImportDuration(std::optional<double> value) {
    if (!assign(importDuration_, value))
        return;
    emit importDurationChanged();
    emit importProgressChanged();
}

void CaptureViewModel::setDetectedLanguage(std::optional<QString> value) {
    if (assign(detectedLanguage_, value))
        emit detectedLanguageChanged();
}

void CaptureViewModel::setElapsed(double value) {
    if (assign(elapsed_, value))
        emit elapsedChanged();
}

void CaptureViewModel::setStartedAt(std::optional<Date> value) {
    if (assign(startedAt_, value))
        emit startedAtChanged();
}

void CaptureViewModel::setLastDuration(double value) {
    if (assign(lastDuration_, value))
        emit lastDurationChanged();
}

void CaptureViewModel::setCaptureHealth(CaptureHealth value) {
    if (!assign(captureHealth_, value))
        return;
    emit captureHealthChanged();
    emit statusChanged();
}

void CaptureViewModel::setCommittedThrough(double value) {
    if (!assign(committedThrough_, value))
        return;
    emit committedThroughChanged();
    emit importProgressChanged();
}

std::optional<ImportProgress> CaptureViewModel::importProgress() const {
    return CaptureStatus::importProgress(isImporting_, importDuration_, committedThrough_);
}

// ---------------------------------------------------------------------------
// Settings

void CaptureViewModel::setInstantRecording(bool value) {
    if (assign(instantRecording_, value))
        emit instantRecordingChanged();
    defaults_->set(instantRecordingKey, value);
    // Started, not awaited: the setter returns at once.
    [[maybe_unused]] auto applying = applyInstantRecording();
}

void CaptureViewModel::setAudioSource(AudioSource value) {
    if (!assign(audioSource_, value))
        return;
    emit audioSourceChanged();
    defaults_->set(audioSourceKey, rawValue(value));
    followSettings();
}

void CaptureViewModel::setVoiceIsolation(bool value) {
    if (!assign(voiceIsolation_, value))
        return;
    emit voiceIsolationChanged();
    defaults_->set(voiceIsolationKey, value);
    followSettings();
}

void CaptureViewModel::setAutoStopSilence(double value) {
    if (!assign(autoStopSilence_, value))
        return;
    emit autoStopSilenceChanged();
    defaults_->set(autoStopSilenceKey, value);
    silenceRun.reset();
}

QCoro::Task<void> CaptureViewModel::applyInstantRecording() {
    const CancellableTask<void> previous = instantApply_;
    QPointer<CaptureViewModel> self(this);
    const auto mine = CancellableTask<void>::start([self, previous](std::stop_token) {
        return applyAfter(self, previous,
                          [](CaptureViewModel& model) { return model.applyInstantRecordingNow(); });
    });
    instantApply_ = mine;
    co_await mine.result();
}

QCoro::Task<void> CaptureViewModel::applyInstantRecordingNow() {
    QPointer<CaptureViewModel> self(this);
    const auto transcriber = transcriber_;
    if (instantRecording_) {
        if (isInitializing_ || state_ != CaptureState::idle)
            co_return;
        setInitializing(true);
        try {
            co_await transcriber->prepare();
        } catch (...) {
            // The next recording loads the model itself and reports there.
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

std::unique_ptr<CaptureBackend> CaptureViewModel::makeLiveBackend() const {
    return env_.makeBackend(audioSource_, false, voiceIsolation_);
}

void CaptureViewModel::replaceController(std::unique_ptr<CaptureBackend> backend) {
    controller_ = std::make_shared<CaptureController>(std::move(backend), env_.clock);
    bindHealthConsumer();
}

void CaptureViewModel::rebuildBackend() {
    if (state_ != CaptureState::idle) {
        backendIsStale_ = true;
        return;
    }
    backendIsStale_ = false;
    replaceController(makeLiveBackend());
}

void CaptureViewModel::followSettings() {
    // While a recording runs or is being set up the setting is only stored; the
    // backend follows as soon as the recorder is idle again, so the next
    // recording never runs on a source or voice isolation the user changed.
    if (isStarting_ || isImporting_) {
        backendIsStale_ = true;
        return;
    }
    rebuildBackend();
}

bool CaptureViewModel::refusesNewRecording() const {
    return state_ != CaptureState::idle || isStarting_ ||
           (pendingSessionWaits && pendingSessionWaits());
}

// ---------------------------------------------------------------------------
// The finished session

void CaptureViewModel::clearFinishedSession() {
    if (state_ != CaptureState::idle || isWrappingUp_)
        return;
    setLastError(std::nullopt);
    setTranscript(QString());
    setCommittedTranscript(QString());
    setParagraphStarts({});
    setCommittedThrough(0);
    setDetectedLanguage(std::nullopt);
    languageVotes_.clear();
    accumulator_ = {};
    setLastRecordingURL(std::nullopt);
    setLastDuration(0);
    setStartedAt(std::nullopt);
}

void CaptureViewModel::restoreFinishedSession(QString transcript,
                                              std::vector<double> paragraphStarts,
                                              std::optional<QString> audioURL, Date startedAt,
                                              double duration,
                                              std::optional<QString> detectedLanguage) {
    if (state_ != CaptureState::idle || isWrappingUp_)
        return;
    setTranscript(transcript);
    setCommittedTranscript(transcript);
    setParagraphStarts(std::move(paragraphStarts));
    setCommittedThrough(duration);
    setLastDuration(duration);
    setLastRecordingURL(std::move(audioURL));
    setStartedAt(startedAt);
    setDetectedLanguage(std::move(detectedLanguage));
}

std::optional<double> CaptureViewModel::duration(const QString& path) {
    return audioFileDuration(path);
}

QCoro::Task<std::optional<double>> CaptureViewModel::durationOnDisk(QString path) {
    const QFuture<std::optional<double>> probe =
        files_.run([path] { return audioFileDuration(path); });
    co_return co_await probe;
}

session::SessionSnapshot CaptureViewModel::currentSnapshot() const {
    session::SessionSnapshot s = snapshot(env_.clock->seconds());
    if (state_ == CaptureState::idle && !isWrappingUp_)
        s.duration = lastDuration_;
    return s;
}

session::SessionSnapshot CaptureViewModel::snapshot(double now) const {
    session::SessionSnapshot s;
    s.transcript = transcript_;
    s.paragraphStarts = paragraphStarts_;
    s.audioURL = lastRecordingURL_;
    s.startedAt = startedAt_ ? *startedAt_ : env_.clock->wallNow();
    s.duration = importDuration_ ? *importDuration_ : recordedSeconds(now);
    s.detectedLanguage = detectedLanguage_;
    return s;
}

double CaptureViewModel::transcriptionBacklogSeconds() const {
    if (state_ == CaptureState::idle || !capturedCount_ || !consumedCount_)
        return 0;
    return double(std::max<int64_t>(0, capturedCount_->load() - consumedCount_->load())) / 16000.0;
}

double CaptureViewModel::recordedSeconds(double now) const {
    return accumulatedElapsed_ + (segmentStart_ ? std::max(0.0, now - *segmentStart_) : 0.0);
}

} // namespace kr::ui
