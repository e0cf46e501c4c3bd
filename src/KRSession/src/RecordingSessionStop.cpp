// The end of a recording, pause and resume, and the import of a file, which
// runs the recording road with a file backend and stops at the file's end.
#include "KRSession/RecordingSession.h"

#include <KRAudioCapture/AudioFileError.h>
#include <KRAudioCapture/FileCaptureBackend.h>
#include <KRAudioCapture/WAVFile.h>
#include <KRCore/ProcessingRate.h>
#include <QCoroFuture>
#include <QFile>

namespace kr::session {

QCoro::Task<void> RecordingSession::stop() {
    QPointer<RecordingSession> self(this);
    if (s_.isImporting && s_.isWrappingUp) {
        // A second stop while an import drains what it read: the rest is not
        // transcribed, and the first stop crops the recording.
        set(Field::isImportPaused, &State::isImportPaused, false);
        importWasCutShort_ = true;
        chunkTask_.cancel();
        co_return;
    }
    if (s_.isWrappingUp)
        co_return;
    // Nothing runs (a late silence auto-stop after the user's own stop): the
    // finished recording must not be reported a second time.
    if (s_.state == CaptureState::idle)
        co_return;
    set(Field::isWrappingUp, &State::isWrappingUp, true);
    followBacklog();

    bool cutShort = false;
    if (s_.isImporting && !importReadToEnd_) {
        set(Field::isImportPaused, &State::isImportPaused, false);
        importWasCutShort_ = true;
        cutShort = true;
    }
    // The clock stops first, so the duration is exactly what was recorded up
    // to now, not the last twice-a-second refresh.
    freezeTiming();
    double duration = s_.importDuration ? *s_.importDuration : s_.elapsed;
    const Date startDate = s_.startedAt ? *s_.startedAt : env_.clock->wallNow();
    set(Field::lastDuration, &State::lastDuration, duration);

    const auto controller = controller_;
    std::exception_ptr stopFailure;
    try {
        co_await controller->stop();
    } catch (const std::exception&) {
        stopFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (stopFailure)
        set(Field::notice, &State::notice,
            RecordingNotice::of(RecordingNotice::Kind::stopNotClean, stopFailure));

    if (feedBatcher_) {
        feedBatcher_->flush();
        feedBatcher_.reset();
    }
    if (chunkContinuation_) {
        chunkContinuation_->finish();
        chunkContinuation_.reset();
    }
    if (cutShort)
        chunkTask_.cancel();
    if (chunkTask_.isValid()) {
        const CancellableTask<void> consumer = chunkTask_;
        co_await consumer.result();
        if (!self)
            co_return;
        chunkTask_ = {};
    }

    if (!s_.isImporting && s_.lastRecordingPath) {
        // A live recording is as long as its file: time the clock counted in
        // which no sound came (the sound server away) or none could be
        // written (a full disk) is not in it, and the library, the player
        // and an export all take the length the session reports.
        const std::optional<double> held = co_await durationOnDisk(*s_.lastRecordingPath);
        if (!self)
            co_return;
        if (held) {
            duration = *held;
            set(Field::lastDuration, &State::lastDuration, duration);
        }
    }
    if (s_.isImporting) {
        // An import reports what its recording holds: a file read only in part
        // (stopped early, or unreadable past some point) is never reported with
        // the source's full length, nor with the time the import took.
        std::optional<double> held;
        if (s_.lastRecordingPath)
            held = co_await durationOnDisk(*s_.lastRecordingPath);
        if (!self)
            co_return;
        const double recorded =
            held ? *held : double(controller->totalSampleCount()) / processingSampleRate;
        duration = s_.importDuration ? std::min(*s_.importDuration, recorded) : recorded;
        set(Field::lastDuration, &State::lastDuration, duration);
    }
    const std::optional<double> cropped = co_await cropToTranscript(duration);
    if (!self)
        co_return;
    if (cropped) {
        duration = *cropped;
        set(Field::lastDuration, &State::lastDuration, duration);
    }

    endTiming();
    endRobustness();
    // Stopped while the sound was away: nothing keeps trying any more, and
    // the recording ends where the sound went.
    if (const std::optional<double> away = std::exchange(soundAwaySince_, std::nullopt)) {
        if (s_.notice && s_.notice->kind == RecordingNotice::Kind::soundAway)
            set(Field::notice, &State::notice, RecordingNotice::soundAwayToEnd(*away));
    }
    // Nor is the audio recorded any more while the transcription fails.
    if (s_.notice && s_.notice->kind == RecordingNotice::Kind::transcriptionFailing)
        set(Field::notice, &State::notice,
            RecordingNotice::of(RecordingNotice::Kind::transcriptionFailed));
    reconnectingSince_.reset();
    set(Field::captureHealth, &State::captureHealth, CaptureHealth::healthy);
    set(Field::state, &State::state, CaptureState::idle);
    followBacklog();
    if (!s_.instantRecording) {
        const auto transcriber = transcriber_;
        co_await transcriber->release();
        if (!self)
            co_return;
    }

    bool readable = false;
    if (s_.lastRecordingPath) {
        readable = (co_await durationOnDisk(*s_.lastRecordingPath)).has_value();
        if (!self)
            co_return;
    }
    // A recording already written as the pending session is reported
    // whatever it holds, so that session ends like any other.
    if (!s_.transcript.isEmpty() || readable || lastSnapshotAt_) {
        reportEnded(session::SessionSnapshot{s_.transcript, s_.paragraphStarts,
                                             s_.lastRecordingPath, startDate, duration,
                                             s_.detectedLanguage});
    } else if (s_.lastRecordingPath) {
        const QString path = *s_.lastRecordingPath;
        const QFuture<void> removed = files_.run([path] { QFile::remove(path); });
        co_await removed;
        if (!self)
            co_return;
    }

    if (backendIsStale_ && !s_.isImporting)
        rebuildBackend();
    set(Field::isWrappingUp, &State::isWrappingUp, false);
    resumeStopWaiters();
    // The next recording starts at its click too.
    if (!s_.isImporting)
        co_await warmUp();
}

void RecordingSession::resumeStopWaiters() {
    for (auto h : std::exchange(stopWaiters_, {}))
        h.resume();
}

QCoro::Task<std::optional<double>> RecordingSession::cropToTranscript(double ceiling) {
    if (!s_.isImporting || !importWasCutShort_)
        co_return std::nullopt;
    const double length = std::min(ceiling, accumulator_.transcribedThrough());
    if (!(length > 0 && length < ceiling))
        co_return std::nullopt;
    if (s_.lastRecordingPath) {
        const QString path = *s_.lastRecordingPath;
        const QFuture<void> cropped = files_.run([path, length] {
            try {
                AudioFileCrop::crop(path, length);
            } catch (const AudioFileError&) {
                // The file keeps its length; the transcribed length is reported.
            }
        });
        co_await cropped;
    }
    co_return length;
}

QCoro::Task<void> RecordingSession::pause() {
    QPointer<RecordingSession> self(this);
    if (s_.isImporting) {
        set(Field::isImportPaused, &State::isImportPaused, true);
        co_return;
    }
    const auto controller = controller_;
    std::exception_ptr failure;
    try {
        co_await controller->pause();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        set(Field::notice, &State::notice,
            RecordingNotice::of(RecordingNotice::Kind::couldNotPause, failure));
        co_return;
    }
    set(Field::state, &State::state, CaptureState::paused);
    pauseTiming();
    releaseComputer();
    watchdogTask_.cancel();
    watchdogTask_ = {};
}

QCoro::Task<void> RecordingSession::resume() {
    QPointer<RecordingSession> self(this);
    if (s_.isImporting) {
        set(Field::isImportPaused, &State::isImportPaused, false);
        co_return;
    }
    const auto controller = controller_;
    std::exception_ptr failure;
    try {
        co_await controller->resume();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        set(Field::notice, &State::notice,
            RecordingNotice::of(RecordingNotice::Kind::couldNotResume, failure));
        co_return;
    }
    set(Field::state, &State::state, CaptureState::running);
    segmentStart_ = env_.clock->seconds();
    startTicking();
    // Silence before the pause does not count toward the auto-stop.
    silenceRun.reset();
    set(Field::captureHealth, &State::captureHealth, CaptureHealth::healthy);
    holdComputerAwake();
    startWatchdog();
}

QCoro::Task<void> RecordingSession::importAudioFile(QString path) {
    if (s_.state != CaptureState::idle || isStarting_ || s_.isImporting || s_.isWrappingUp)
        co_return;
    if (pendingSessionWaits())
        co_return;
    QPointer<RecordingSession> self(this);
    set(Field::isImporting, &State::isImporting, true);
    const std::optional<double> length = co_await durationOnDisk(path);
    if (!self)
        co_return;
    set(Field::importDuration, &State::importDuration, length);
    importReadAhead = std::make_shared<ReadAhead>(importReadAheadSeconds);
    importReadToEnd_ = false;
    replaceController(
        std::make_unique<FileCaptureBackend>(path, importBlockFrames, importReadAhead));

    importAwaitsStart_ = true;
    co_await start();
    if (!self)
        co_return;
    importAwaitsStart_ = false;
    if (s_.state == CaptureState::running) {
        const auto controller = controller_;
        std::optional<ImportShortfall> shortfall;
        std::exception_ptr report;
        try {
            auto consumed = controller->awaitConsumption();
            shortfall = co_await consumed;
        } catch (const std::exception&) {
            report = std::current_exception();
        }
        if (!self)
            co_return;
        noteImportEnd(shortfall, report);
        if (s_.isWrappingUp) {
            co_await untilStopped();
        } else {
            importReadToEnd_ = true;
            co_await stop();
        }
        if (!self)
            co_return;
    }

    rebuildBackend();
    set(Field::isImporting, &State::isImporting, false);
    set(Field::isImportPaused, &State::isImportPaused, false);
    set(Field::importDuration, &State::importDuration, std::nullopt);
    importReadAhead.reset();
    importReadToEnd_ = false;
}

void RecordingSession::noteImportEnd(const std::optional<ImportShortfall>& shortfall,
                                     const std::exception_ptr& report) {
    // A file that did not come through whole has been transcribed as far as it
    // was read and ends like a complete import (not cut short, not cropped); the
    // user is told how much of it arrived (read errors arrive this way too). A
    // stream that failed in some other way keeps what it delivered and says
    // nothing of its own.
    if (report || !shortfall)
        return;
    set(Field::notice, &State::notice,
        RecordingNotice::importShortfall(shortfall->importedSeconds, shortfall->expectedSeconds()));
}

} // namespace kr::session
