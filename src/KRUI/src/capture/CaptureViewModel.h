#pragma once

#include "capture/CaptureStatus.h"

#include <KRAudioCapture/AudioFileError.h>
#include <KRAudioCapture/CaptureBackend.h>
#include <KRAudioCapture/CaptureTypes.h>
#include <KRCore/Identifiers.h>
#include <KRCore/ModelFolders.h>
#include <KRCore/UserDefaults.h>
#include <KRSession/KeepAwake.h>
#include <KRSession/RecordingNotice.h>
#include <KRSession/RecordingSession.h>
#include <KRSession/SessionClock.h>
#include <KRSession/SessionSnapshot.h>
#include <KRSession/TranscriptLag.h>
#include <KRSession/TranscriptionHealth.h>
#include <KRSession/WakeMonitor.h>
#include <KRTranscription/Transcriber.h>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace kr::ui {

struct CaptureViewModelTestAccess;

// The interface's view of the recording session (session::RecordingSession,
// which runs the recording): its notices in the interface language, its
// status as the status line, glyph, word and import progress, and the
// session's reports (started, advanced, ended) and its one change report
// (changed(Field)) passed on. Views follow a field through onCapture() below;
// the only state of the model's own is the notice's wording (lastError()).
//
// Lives on the GUI thread, like every view model; so does its session.
class CaptureViewModel : public QObject {
    Q_OBJECT

public:
    using Session = session::RecordingSession;
    using Transcriber = transcription::Transcriber;
    using StatusGlyph = kr::ui::StatusGlyph;
    using ImportProgress = kr::ui::ImportProgress;
    using BackendFactory = Session::BackendFactory;

    // What the session needs of its surroundings (RecordingSession's).
    using Environment = Session::Environment;
    using Field = Session::Field;

    static constexpr double silenceNever = Session::silenceNever;
    static constexpr double defaultAutoStopSilence = Session::defaultAutoStopSilence;
    static constexpr std::size_t feedBlockFrames = Session::feedBlockFrames;
    static constexpr uint32_t importBlockFrames = Session::importBlockFrames;

    static const QString& sleepAssertionReason;

    // The messages the model shows, in the interface language; each looked up
    // once per process.
    static const QString& couldNotStartMessage();
    // "The computer may go to sleep during this recording…", in the interface language.
    static const QString& mayFallAsleepMessage();
    // The same for a file being imported ("…during this import…").
    static const QString& mayFallAsleepImportingMessage();
    // "Couldn't read “<name>” as audio: <why>", for an import whose file the
    // decoder cannot read, in the interface language with the decoder's words.
    static QString unreadableImportMessage(const QString& path, const AudioFileError& error);
    // "Kestrel Room cannot write to <folder>: <reason>", in the interface language.
    static QString cannotWriteMessage(const QString& folder, const QString& reason);
    static const QString& transcriptionUnavailableMessage();
    static const QString& transcriptionFailingMessage();
    // "The recording can't be written to disk…", in the interface language.
    static const QString& recordingWriteFailedMessage();
    // The sound went away at `at` seconds into the recording; the capture
    // keeps trying.
    static QString soundAwayMessage(double at);
    // The sound came back at `at` seconds into the recording, after
    // `missingSeconds` without it, which the recording does not hold.
    static QString soundBackMessage(double at, double missingSeconds);
    // The recording stopped while the sound was away, since `at` seconds
    // into it.
    static QString soundAwayToEndMessage(double at);
    // An unsaved recording from an earlier run, started at `startedAt`, put
    // back on show with `seconds` of audio.
    static QString interruptedMessage(Date startedAt, double seconds);
    // The same for a recording that was quit before its transcript was done
    // (the rest is transcribed from its file).
    static QString quitUnfinishedMessage(Date startedAt, double seconds);
    // A Save whose write did not reach the library: the recording stays
    // unsaved.
    static const QString& saveFailedMessage();
    // The message of a live recording whose speech model did not load:
    // transcriptionUnavailableMessage(), then, when the environment has the
    // model's lookup, which model, where and why (failure: the loader's
    // reason), and the command that installs it.
    QString speechModelUnavailableMessage(const QString& failure) const;
    // What the model shows for one of the session's notices.
    QString wording(const session::RecordingNotice& notice) const;

    // The designated form (RecordingSession's). The four settings are read
    // from `defaults` once, by the session, and written back when changed; a
    // null backend is the live backend of the stored source. Without a
    // speech model's lookup (setSpeechModel) a model that does not load is
    // said in the plain message.
    CaptureViewModel(std::unique_ptr<CaptureBackend> backend,
                     std::shared_ptr<Transcriber> transcriber, Session::Configuration configuration,
                     std::shared_ptr<UserDefaults> defaults, Environment environment = {},
                     QObject* parent = nullptr);
    // The application's model: the backend of the stored source, the speech
    // recognizer over the shipped "asr" model, the session's configuration as
    // it comes (the default recordings folder among it) and the process-wide
    // defaults.
    explicit CaptureViewModel(bool preferProcessTap, QObject* parent = nullptr);
    // The same over the speech model a lookup found (the application's is
    // ModelFolders::find("asr")).
    CaptureViewModel(bool preferProcessTap, ModelFolders::Lookup speechModel,
                     QObject* parent = nullptr);
    ~CaptureViewModel() override;

    // What the lookup of the speech model found (the application's model
    // has one): a model that does not load is then named in the message,
    // with where it was looked for and the command that installs it.
    void setSpeechModel(std::optional<ModelFolders::Lookup> lookup) {
        speechModel_ = std::move(lookup);
    }

    // The recording itself.
    Session& session() { return *session_; }
    const Session& session() const { return *session_; }

    // The speech model's folder: the first complete "asr" of the places
    // ModelFolders looks in; none when there is none.
    static std::optional<QString> speechModelFolder();
    const QString& recordingsDirectoryPath() const { return session_->recordingsDirectory(); }

    // Observed state.
    CaptureState state() const { return session_->state(); }
    // The session's notice in words; none when there is none.
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<QString>& lastRecordingPath() const {
        return session_->lastRecordingPath();
    }
    const QString& transcript() const { return session_->transcript(); }
    const std::vector<double>& paragraphStarts() const { return session_->paragraphStarts(); }
    const QString& committedTranscript() const { return session_->committedTranscript(); }
    bool isInitializing() const { return session_->isInitializing(); }
    bool isWrappingUp() const { return session_->isWrappingUp(); }
    bool isImporting() const { return session_->isImporting(); }
    bool isImportPaused() const { return session_->isImportPaused(); }
    const std::optional<QString>& detectedLanguage() const { return session_->detectedLanguage(); }
    double elapsed() const { return session_->elapsed(); }
    const std::optional<Date>& startedAt() const { return session_->startedAt(); }
    double lastDuration() const { return session_->lastDuration(); }
    CaptureHealth captureHealth() const { return session_->captureHealth(); }
    session::TranscriptionHealth transcriptionHealth() const {
        return session_->transcriptionHealth();
    }

    // Persisted settings.
    bool instantRecording() const { return session_->instantRecording(); }
    // Writes the key on every assignment and applies the setting to the speech
    // model (applyInstantRecording()), also when the value is unchanged.
    void setInstantRecording(bool value) { session_->setInstantRecording(value); }
    AudioSource audioSource() const { return session_->audioSource(); }
    void setAudioSource(AudioSource value) { session_->setAudioSource(value); }
    bool voiceIsolation() const { return session_->voiceIsolation(); }
    void setVoiceIsolation(bool value) { session_->setVoiceIsolation(value); }
    // Seconds of silence after which a live recording stops; 0 never. Stored
    // and used as given.
    double autoStopSilence() const { return session_->autoStopSilence(); }
    void setAutoStopSilence(double value) { session_->setAutoStopSilence(value); }

    // Derived state.
    bool isActive() const { return session_->isActive(); }
    bool isPaused() const { return session_->isPaused(); }
    bool isRecording() const { return session_->isRecording(); }
    bool offersPause() const { return CaptureStatus::offersPause(statusInputs()); }
    bool isCaptureDegraded() const { return CaptureStatus::isCaptureDegraded(statusInputs()); }
    std::optional<ImportProgress> importProgress() const;
    QString statusText() const { return CaptureStatus::statusText(statusInputs()); }
    StatusGlyph statusGlyph() const { return CaptureStatus::statusGlyph(statusInputs()); }
    std::optional<QString> statusWord() const { return CaptureStatus::statusWord(statusInputs()); }
    bool showsElapsed() const { return CaptureStatus::showsElapsed(statusInputs()); }
    QString elapsedText() const { return CaptureStatus::elapsedText(elapsed()); }

    // The session's long operations (RecordingSession), started by the
    // controls, which need not keep them.
    QCoro::Task<void> applyInstantRecording() { return session_->applyInstantRecording(); }
    QCoro::Task<void> warmUp() { return session_->warmUp(); }
    // The transcription a quit leaves unfinished (RecordingSession).
    void keepUntranscribedRest() { session_->keepUntranscribedRest(); }
    std::optional<double> untranscribedFrom(const QString& recordingPath) const {
        return session_->untranscribedFrom(recordingPath);
    }
    QCoro::Task<bool> transcribeRest(double from) { return session_->transcribeRest(from); }
    bool isTranscribingRest() const { return session_->isTranscribingRest(); }
    QCoro::Task<void> start() { return session_->start(); }
    QCoro::Task<void> stop() { return session_->stop(); }
    QCoro::Task<void> pause() { return session_->pause(); }
    QCoro::Task<void> resume() { return session_->resume(); }
    QCoro::Task<void> importAudioFile(QString path) {
        return session_->importAudioFile(std::move(path));
    }

    // A one-line notice where lastError() is shown: what start-up did with
    // the recordings it found, or a computer that may sleep. A message already
    // shown stays; the next recording's start clears it.
    void showNotice(const QString& text);
    // Says `text` after the notice on view, or alone when there is none.
    void addNotice(const QString& text);
    // The Save of the recording on view did not reach the library: said in
    // place of any other notice.
    void noteSaveFailed();

    // Drops the finished recording from view (only while idle).
    void clearFinishedSession() { session_->clearFinishedSession(); }
    // Puts a restored recording on view (only while idle).
    void restoreFinishedSession(QString transcript, std::vector<double> paragraphStarts,
                                std::optional<QString> audioPath, Date startedAt, double duration,
                                std::optional<QString> detectedLanguage);

    // The length of an audio or video file in seconds (RecordingSession::duration).
    static std::optional<double> duration(const QString& path) { return Session::duration(path); }

    // The snapshot the recording on view would report now.
    session::SessionSnapshot currentSnapshot() const { return session_->currentSnapshot(); }
    // Seconds of captured audio that the transcription has not taken yet.
    double transcriptionBacklogSeconds() const { return session_->transcriptionBacklogSeconds(); }
    // Seconds of the recording whose text is final.
    double committedThrough() const { return session_->committedThrough(); }
    // How far the transcript trails the recording, once that is worth saying
    // (RecordingSession::transcriptLag), and its line on the live page.
    const session::TranscriptLag& transcriptLag() const { return session_->transcriptLag(); }
    std::optional<QString> transcriptLagText() const { return lagText(transcriptLag()); }
    static std::optional<QString> lagText(const session::TranscriptLag& lag);

    // Where the session's snapshots go (RecordingSession::setPendingSession).
    void setPendingSession(session::PendingSession* pending) {
        session_->setPendingSession(pending);
    }

signals:
    // The session's reports (RecordingSession::sessionStarting and the
    // others), after its pending session took them.
    void sessionStarting();
    void sessionAdvanced(const kr::session::SessionSnapshot& snapshot);
    void sessionEnded(const kr::session::SessionSnapshot& snapshot);
    // The session's one change report (RecordingSession::changed), passed on
    // once the notice's wording follows it.
    void changed(kr::session::RecordingSession::Field field);
    // The notice's wording changed (lastError()).
    void lastErrorChanged();

private:
    friend struct CaptureViewModelTestAccess;

    CaptureStatusInputs statusInputs() const;
    void forwardSignals();
    void followNotice();

    std::unique_ptr<Session> session_;
    std::optional<ModelFolders::Lookup> speechModel_;
    std::optional<QString> lastError_;
};

// Runs `react` in `receiver`'s context each time one of `fields` of the
// recording's state changes (CaptureViewModel::changed): how a view follows
// the recording.
template <typename React>
QMetaObject::Connection onCapture(const CaptureViewModel* capture, const QObject* receiver,
                                  std::initializer_list<CaptureViewModel::Field> fields,
                                  React react) {
    return QObject::connect(capture, &CaptureViewModel::changed, receiver,
                            [which = std::vector<CaptureViewModel::Field>(fields),
                             react = std::move(react)](CaptureViewModel::Field field) {
                                if (std::find(which.begin(), which.end(), field) != which.end())
                                    react();
                            });
}

// The same for the fields a rule names: RecordingSession::isStatus (what a
// status line is made of), RecordingSession::isImportProgress.
template <typename React>
QMetaObject::Connection onCapture(const CaptureViewModel* capture, const QObject* receiver,
                                  bool (*which)(CaptureViewModel::Field), React react) {
    return QObject::connect(capture, &CaptureViewModel::changed, receiver,
                            [which, react = std::move(react)](CaptureViewModel::Field field) {
                                if (which(field))
                                    react();
                            });
}

} // namespace kr::ui
