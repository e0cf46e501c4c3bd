// Both ends of a recording that outlives its run: what a quit keeps of the
// recording on view, and how the next start puts it back on view. The file
// work of either runs on the session's file executor, never on its owner's
// thread.
#include "KRSession/RecordingSession.h"

#include <KRAudioCapture/AudioFileDuration.h>
#include <KRAudioCapture/WAVFile.h>
#include <KRPersistence/RecordingFiles.h>
#include <QCoroFuture>

namespace kr::session {

namespace {

// Makes a recording's header whole: one a quit or a crash left unfinished
// reads as no audio (or as less than there is).
void repairHeader(const QString& path) {
    try {
        WAVHeaderRepair::repair(path);
    } catch (const AudioFileError&) {
        // The recording is taken as it is found; the next start tries again.
    }
}

// The rest of a quit recording, into its session, as a recording's text goes.
QCoro::Task<void> takeUpRest(QPointer<RecordingSession> session, double from) {
    if (session)
        co_await session->transcribeRest(from);
}

} // namespace

bool RecordingSession::prepareQuit() {
    if (quitPrepared_)
        return false;
    // An import's file is the user's own and stays whole; only a live
    // recording is cut short by quitting, and the transcription of what an
    // earlier quit left untranscribed.
    const bool takingUpRest = isTranscribingRest();
    if (!takingUpRest && (!isActive() || s_.isImporting))
        return false;
    // Saved or discarded while its rest was transcribed: nothing waits.
    if (takingUpRest && !pendingSessionWaits())
        return false;
    quitPrepared_ = true;
    // What the transcription has not reached yet is taken up at the next start.
    keepUntranscribedRest();
    if (pending_)
        pending_->recordingAdvanced(currentSnapshot());
    if (const auto& path = s_.lastRecordingPath) {
        // Queued behind the file work handed over before; the executor ends
        // its jobs before the session is gone.
        [[maybe_unused]] const QFuture<void> repaired =
            files_.run([path = *path] { repairHeader(path); });
    }
    return true;
}

std::optional<Session> RecordingSession::restorePendingSession(PendingSession& pending) {
    if (!pending.waits() || pending.isShown() || !pending.record())
        return std::nullopt;
    const Session session = *pending.record();
    const std::optional<QString> audioPath =
        recordings::pathInFolder(config_.recordingsDirectory, session.audioFileName);
    // On view only while idle: a running recording keeps its pane.
    restoreFinishedSession(session.transcript, session.paragraphStarts, audioPath, session.date,
                           session.duration, session.spokenLanguageOrSource());
    pending.show();
    if (!audioPath)
        return session;
    restoringLength_ = true;
    CancellableTask<void>::start(
        [self = QPointer(this), to = QPointer(&pending), path = *audioPath,
         id = session.id](std::stop_token) { return takeRestoredLength(self, to, path, id); });
    return session;
}

QCoro::Task<void> RecordingSession::takeRestoredLength(QPointer<RecordingSession> self,
                                                       QPointer<PendingSession> pending,
                                                       QString path, QUuid id) {
    if (!self)
        co_return;
    // The header first: the length is read from it.
    const QFuture<std::optional<double>> measured = self->files_.run([path] {
        repairHeader(path);
        return audioFileDuration(path);
    });
    const std::optional<double> onDisk = co_await measured;
    if (!self)
        co_return;
    self->restoringLength_ = false;
    // The recording ran on after the last snapshot until its process died,
    // or its file missed audio the snapshot counted (a full disk): the
    // session is as long as the audio its file holds.
    if (onDisk && pending && pending->owns(id) && pending->record() &&
        *onDisk != pending->record()->duration) {
        pending->restoredLength(*onDisk);
        State& s = self->s_;
        if (s.state == CaptureState::idle && !s.isWrappingUp && s.lastRecordingPath == path) {
            self->set(Field::committedThrough, &State::committedThrough, *onDisk);
            self->set(Field::lastDuration, &State::lastDuration, *onDisk);
            using Kind = RecordingNotice::Kind;
            if (s.notice && s.startedAt &&
                (s.notice->kind == Kind::interrupted || s.notice->kind == Kind::quitUnfinished))
                self->set(Field::notice, &State::notice,
                          s.notice->kind == Kind::quitUnfinished
                              ? RecordingNotice::quitUnfinished(*s.startedAt, *onDisk)
                              : RecordingNotice::interrupted(*s.startedAt, *onDisk));
        }
    }
    // A quit before the transcription was done left where its text ends: the
    // rest is transcribed from the recording now, into the same session.
    if (self->s_.state == CaptureState::idle && self->s_.lastRecordingPath == path)
        if (const std::optional<double> from = self->untranscribedFrom(path))
            co_await takeUpRest(self, *from);
}

} // namespace kr::session
