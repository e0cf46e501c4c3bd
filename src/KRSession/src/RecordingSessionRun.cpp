// The start of a recording and the road its audio takes: the chunk callback on
// the capture controller's thread, the sample stream, and the run
// (RecordingRun) on the owner's thread that feeds the streaming transcriber,
// whose updates the session applies.
#include "KRSession/RecordingSession.h"

#include <KRCore/AppFolders.h>
#include <KRCore/Identifiers.h>
#include <KRSession/RecordingFileName.h>
#include <KRTranscription/StreamingTranscriber.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QMetaObject>
#include <QPointer>

namespace kr::session {

using transcription::StreamingTranscriber;
using transcription::TranscriptUpdate;

namespace {

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

QCoro::Task<void> nothing() {
    co_return;
}

} // namespace

void RecordingSession::resetPerRecording() {
    set(Field::notice, &State::notice, std::nullopt);
    set(Field::transcriptionHealth, &State::transcriptionHealth,
        session::TranscriptionHealth::healthy);
    set(Field::transcript, &State::transcript, QString());
    set(Field::paragraphStarts, &State::paragraphStarts, {});
    set(Field::committedTranscript, &State::committedTranscript, QString());
    set(Field::committedThrough, &State::committedThrough, 0);
    s_.transcriptLag = TranscriptLag::none();
    emit changed(Field::transcriptLag);
    set(Field::detectedLanguage, &State::detectedLanguage, std::nullopt);
    languageVotes_.clear();
    accumulator_ = {};
    lastSnapshotAt_.reset();
    snapshotRecorded_ = 0;
    silenceRun.reset();
    autoStopFired_ = false;
    importWasCutShort_ = false;
    reconnectingSince_.reset();
    soundAwaySince_.reset();
}

QCoro::Task<void> RecordingSession::start() {
    if (s_.state != CaptureState::idle)
        co_return;
    if (isStarting_ || s_.isWrappingUp)
        co_return;
    // While an import is under way only the import itself starts its run.
    if (s_.isImporting && !importAwaitsStart_)
        co_return;
    importAwaitsStart_ = false;
    // An unsaved session must be saved or discarded first; the controls say so,
    // and a start that slips past them must not make a second pending session.
    if (pendingSessionWaits())
        co_return;
    isStarting_ = true;
    QPointer<RecordingSession> self(this);
    resetPerRecording();
    // Before anything is recorded: the first snapshot may come before the
    // speech model has loaded.
    if (pending_)
        pending_->recordingStarted();

    const bool importing = s_.isImporting;
    auto streaming = std::make_shared<StreamingTranscriber>(
        transcriber_, importing ? std::nullopt : std::optional<double>(config_.windowSeconds),
        config_.refineSeconds, refineWindowSeconds, commitMarginSeconds, overlapSeconds);
    std::shared_ptr<NearFieldGate> gate;
    if (s_.voiceIsolation && s_.audioSource == AudioSource::microphone)
        gate = std::make_shared<NearFieldGate>(NearFieldGate::makeForSession());
    runIsGated_ = gate != nullptr;

    bool modelReady = false;
    if (importing) {
        set(Field::isInitializing, &State::isInitializing, true);
        modelReady = co_await loadModel();
        if (!self)
            co_return;
        set(Field::isInitializing, &State::isInitializing, false);
    }

    SampleStream stream;
    chunkContinuation_ = stream;
    auto captured = std::make_shared<std::atomic<int64_t>>(0);
    auto consumed = std::make_shared<std::atomic<int64_t>>(0);
    capturedCount_ = captured;
    consumedCount_ = consumed;
    feedBatcher_.reset();
    backlog_.reset();

    const RecordingLocation location = co_await newRecordingPath();
    if (!self)
        co_return;
    // A folder that cannot be written is said before anything is recorded;
    // the recording never moves to another folder.
    if (location.problem) {
        co_await failStart(
            stream, RecordingNotice::cannotWrite(config_.recordingsDirectory, *location.problem));
        co_return;
    }
    const QString recordingPath = location.path;
    // A live recording's backlog waits in its file past a bound, not in
    // memory; an import's reader is held back by the read-ahead instead.
    std::shared_ptr<RecordingBacklog> backlog;
    std::shared_ptr<session::AudioFeedBatcher> batcher;
    if (!importing) {
        backlog = std::make_shared<RecordingBacklog>(
            recordingPath, int64_t(backlogMemorySeconds * processingSampleRate));
        batcher = std::make_shared<session::AudioFeedBatcher>(feedBlockFrames, stream, backlog);
    }
    feedBatcher_ = batcher;
    backlog_ = backlog;
    const auto controller = controller_;
    // The first audio in the file makes the pending session at once (a kill
    // from then on finds the recording again), not at the first interval.
    // Posted to the application's thread, this session's; the session itself
    // may be gone by then.
    auto onFirstAudio = [self] {
        if (self)
            self->snapshotOnInterval(self->env_.clock->seconds());
    };
    // Runs on the controller's thread once the chunk is in the file; it touches
    // only the counter, the batcher and the stream, none of which waits.
    auto onChunk = [captured, batcher, stream, onFirstAudio](const AudioChunk& chunk) {
        if (captured->fetch_add(chunk.frameCount()) == 0 && chunk.frameCount() > 0)
            QMetaObject::invokeMethod(QCoreApplication::instance(), onFirstAudio,
                                      Qt::QueuedConnection);
        if (batcher)
            batcher->add(chunk.samples);
        else
            stream.yield(chunk.samples);
    };
    bool started = false;
    std::optional<RecordingNotice> why;
    try {
        co_await controller->start(recordingPath, onChunk);
        started = true;
    } catch (const AudioFileError& e) {
        // A file to import that the decoder cannot read says so; it is no
        // matter of permissions.
        why = importing && e.path() != recordingPath
                  ? RecordingNotice::unreadableImport(e)
                  : RecordingNotice::of(RecordingNotice::Kind::couldNotStart,
                                        std::current_exception());
    } catch (const std::exception&) {
        // The notice keeps why; what the user is told is what to do.
        why = RecordingNotice::of(RecordingNotice::Kind::couldNotStart, std::current_exception());
    }
    if (!self)
        co_return;
    if (!started) {
        co_await failStart(stream, *why);
        co_return;
    }

    set(Field::lastRecordingPath, &State::lastRecordingPath, recordingPath);
    set(Field::state, &State::state, CaptureState::running);
    set(Field::captureHealth, &State::captureHealth, CaptureHealth::healthy);
    beginTiming();
    beginRobustness();

    session::RecordingRun::Parts run;
    run.live = !importing;
    run.modelReady = modelReady;
    run.readAhead = importReadAhead;
    run.gate = gate;
    run.backlog = backlog;
    run.captured = captured;
    run.consumed = consumed;
    run.transcriber = streaming;
    run.stream = stream;
    run.clock = env_.clock;
    run.ownerGone = gone_.get_token();
    const session::RecordingRun::Owner owner = runOwner();
    chunkTask_ = CancellableTask<void>::start([run, owner](std::stop_token stop) {
        return session::RecordingRun::consume(run, owner, stop);
    });
    isStarting_ = false;
}

QCoro::Task<void> RecordingSession::warmUp() {
    if (s_.state != CaptureState::idle || isStarting_ || s_.isImporting || s_.isWrappingUp)
        co_return;
    const auto controller = controller_;
    co_await controller->warmUp();
}

QCoro::Task<void> RecordingSession::failStart(SampleStream stream, RecordingNotice why) {
    QPointer<RecordingSession> self(this);
    set(Field::notice, &State::notice, std::move(why));
    stream.finish();
    chunkContinuation_.reset();
    feedBatcher_.reset();
    if (s_.isImporting) {
        if (!s_.instantRecording)
            co_await transcriber_->release();
    } else {
        // Said for a live start whose model never loaded, too.
        reportStarting();
    }
    if (!self)
        co_return;
    isStarting_ = false;
    if (backendIsStale_ && !s_.isImporting)
        rebuildBackend();
}

QCoro::Task<bool> RecordingSession::loadModel() {
    QPointer<RecordingSession> self(this);
    reportStarting();
    if (!self)
        co_return false;
    const auto transcriber = transcriber_;
    QString failure;
    try {
        co_await transcriber->prepare();
        co_return true;
    } catch (const transcription::TranscriptionError& e) {
        failure = e.description();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (self) {
        set(Field::transcriptionHealth, &State::transcriptionHealth,
            session::TranscriptionHealth::unavailable);
        set(Field::notice, &State::notice, RecordingNotice::speechModelUnavailable(failure));
    }
    co_return false;
}

QCoro::Task<RecordingSession::RecordingLocation> RecordingSession::newRecordingPath() {
    const QString folder = config_.recordingsDirectory;
    // The folder is the user's alone (0700); the recording is too (0600).
    const QFuture<std::optional<QString>> made =
        files_.run([folder] { return AppFolders::makePrivateFolder(folder); });
    RecordingLocation location;
    location.problem = co_await made;
    location.path = QDir(folder).filePath(
        session::recordingFileName(env_.clock->wallNow().toQDateTime(), newUuid()));
    co_return location;
}

session::RecordingRun::Owner RecordingSession::runOwner() {
    QPointer<RecordingSession> self(this);
    session::RecordingRun::Owner owner;
    owner.loadModel = [self]() -> QCoro::Task<bool> {
        if (self)
            return self->loadModel();
        return answer(false);
    };
    owner.heard = [self](const std::vector<float>& samples) {
        if (self)
            self->noteCapturedAudio(samples);
    };
    owner.apply = [self](TranscriptUpdate update) -> QCoro::Task<void> {
        if (self)
            return self->applyUpdate(std::move(update));
        return nothing();
    };
    owner.passed = [self](bool failing) {
        if (self)
            self->noteTranscription(failing);
    };
    owner.finishFailed = [self](const std::exception_ptr&) {
        // The text committed before the failure is on show; the health says
        // that the rest of the audio has none.
        if (self)
            self->set(Field::transcriptionHealth, &State::transcriptionHealth,
                      session::TranscriptionHealth::failing);
    };
    owner.isPaused = [self] { return self && self->s_.isImportPaused; };
    owner.isWrappingUp = [self] { return self && self->s_.isWrappingUp; };
    return owner;
}

void RecordingSession::noteCapturedAudio(const std::vector<float>& samples) {
    if (s_.isImporting || !(s_.autoStopSilence > 0) || s_.state != CaptureState::running ||
        s_.isWrappingUp || autoStopFired_)
        return;
    if (silenceRun.note(samples) < s_.autoStopSilence)
        return;
    autoStopFired_ = true;
    QPointer<RecordingSession> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                [[maybe_unused]] auto stopping = self->stop();
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> RecordingSession::applyUpdate(TranscriptUpdate update) {
    QPointer<RecordingSession> self(this);
    accumulator_.apply(update);
    auto grouped = accumulator_.grouped();
    set(Field::transcript, &State::transcript, std::move(grouped.text));
    set(Field::paragraphStarts, &State::paragraphStarts, std::move(grouped.paragraphStarts));
    const double old = s_.committedThrough;
    const double committed = std::max(update.committedThrough, old);
    set(Field::committedThrough, &State::committedThrough, committed);
    set(Field::committedTranscript, &State::committedTranscript, accumulator_.text(committed));

    // The text of the update is on show before its language is known.
    const auto transcriber = transcriber_;
    std::optional<QString> language;
    try {
        language = co_await transcriber->detectedLanguage();
    } catch (const std::exception&) {
        // A language the engine cannot tell this time is not a vote; the
        // text is on show all the same.
    }
    if (!self)
        co_return;
    if (language) {
        languageVotes_.add(*language);
        set(Field::detectedLanguage, &State::detectedLanguage, languageVotes_.leader());
    }
    if (committed > old)
        snapshotIfDue(env_.clock->seconds());
}

void RecordingSession::noteTranscription(bool failing) {
    followBacklog();
    set(Field::transcriptionHealth, &State::transcriptionHealth,
        failing ? session::TranscriptionHealth::failing : session::TranscriptionHealth::healthy);
    // The report neither replaces another message nor takes one back. Once
    // the recording has stopped (its last windows failing), the audio is no
    // longer being recorded, and a later good pass leaves a gap all the same.
    if (failing) {
        if (showsNoNotice())
            set(Field::notice, &State::notice,
                RecordingNotice::of(s_.state == CaptureState::idle
                                        ? RecordingNotice::Kind::transcriptionFailed
                                        : RecordingNotice::Kind::transcriptionFailing));
    } else if (s_.notice && s_.notice->kind == RecordingNotice::Kind::transcriptionFailing) {
        set(Field::notice, &State::notice, std::nullopt);
    }
}

void RecordingSession::snapshotOnInterval(double now) {
    // A live recording is written as the pending session from its first audio
    // and then on the interval whether or not text arrives, so one killed
    // before its first words (or with no recognizer at all) is restored like
    // any other.
    // The interval counts recorded time: paused time adds no audio to keep.
    if (s_.state != CaptureState::running || s_.isImporting || s_.isWrappingUp)
        return;
    // Nothing captured yet: nothing to keep, and no session to leave behind.
    if (!capturedCount_ || capturedCount_->load() == 0)
        return;
    const double recorded = recordedSeconds(now);
    // The first is due as soon as there is audio: from then on the recording
    // exists as the pending session.
    if (lastSnapshotAt_ && recorded - snapshotRecorded_ < config_.snapshotInterval)
        return;
    lastSnapshotAt_ = now;
    snapshotRecorded_ = recorded;
    reportAdvanced(snapshot(now));
}

void RecordingSession::snapshotIfDue(double now) {
    if (s_.transcript.isEmpty())
        return;
    if (lastSnapshotAt_ && now - *lastSnapshotAt_ < config_.snapshotInterval)
        return;
    lastSnapshotAt_ = now;
    snapshotRecorded_ = recordedSeconds(now);
    reportAdvanced(snapshot(now));
}

void RecordingSession::setPendingSession(PendingSession* pending) {
    pending_ = pending;
}

void RecordingSession::reportStarting() {
    emit sessionStarting();
}

void RecordingSession::reportAdvanced(const SessionSnapshot& snapshot) {
    if (pending_)
        pending_->recordingAdvanced(snapshot);
    emit sessionAdvanced(snapshot);
}

void RecordingSession::reportEnded(const SessionSnapshot& snapshot) {
    if (pending_)
        pending_->recordingEnded(snapshot);
    emit sessionEnded(snapshot);
}

} // namespace kr::session
