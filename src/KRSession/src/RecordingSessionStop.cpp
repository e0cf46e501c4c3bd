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
    if (isImporting_ && isWrappingUp_) {
        // A second stop while an import drains what it read: the rest is not
        // transcribed, and the first stop crops the recording.
        setImportPaused(false);
        importWasCutShort_ = true;
        chunkTask_.cancel();
        co_return;
    }
    if (isWrappingUp_)
        co_return;
    // Nothing runs (a late silence auto-stop after the user's own stop): the
    // finished recording must not be reported a second time.
    if (state_ == CaptureState::idle)
        co_return;
    setWrappingUp(true);
    followBacklog();

    bool cutShort = false;
    if (isImporting_ && !importReadToEnd_) {
        setImportPaused(false);
        importWasCutShort_ = true;
        cutShort = true;
    }
    // The clock stops first, so the duration is exactly what was recorded up
    // to now, not the last twice-a-second refresh.
    freezeTiming();
    double duration = importDuration_ ? *importDuration_ : elapsed_;
    const Date startDate = startedAt_ ? *startedAt_ : env_.clock->wallNow();
    setLastDuration(duration);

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
        setNotice(RecordingNotice::of(RecordingNotice::Kind::stopNotClean, stopFailure));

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

    if (isImporting_) {
        // An import reports what its recording holds: a file read only in part
        // (stopped early, or unreadable past some point) is never reported with
        // the source's full length, nor with the time the import took.
        std::optional<double> held;
        if (lastRecordingPath_)
            held = co_await durationOnDisk(*lastRecordingPath_);
        if (!self)
            co_return;
        const double recorded =
            held ? *held : double(controller->totalSampleCount()) / processingSampleRate;
        duration = importDuration_ ? std::min(*importDuration_, recorded) : recorded;
        setLastDuration(duration);
    }
    const std::optional<double> cropped = co_await cropToTranscript(duration);
    if (!self)
        co_return;
    if (cropped) {
        duration = *cropped;
        setLastDuration(duration);
    }

    endTiming();
    endRobustness();
    setCaptureHealth(CaptureHealth::healthy);
    setState(CaptureState::idle);
    followBacklog();
    if (!instantRecording_) {
        const auto transcriber = transcriber_;
        co_await transcriber->release();
        if (!self)
            co_return;
    }

    bool readable = false;
    if (lastRecordingPath_) {
        readable = (co_await durationOnDisk(*lastRecordingPath_)).has_value();
        if (!self)
            co_return;
    }
    // A recording already written as the pending session is reported
    // whatever it holds, so that session ends like any other.
    if (!transcript_.isEmpty() || readable || lastSnapshotAt_) {
        if (onSessionEnded)
            onSessionEnded(session::SessionSnapshot{transcript_, paragraphStarts_,
                                                    lastRecordingPath_, startDate, duration,
                                                    detectedLanguage_});
    } else if (lastRecordingPath_) {
        const QString path = *lastRecordingPath_;
        const QFuture<void> removed = files_.run([path] { QFile::remove(path); });
        co_await removed;
        if (!self)
            co_return;
    }

    if (backendIsStale_ && !isImporting_)
        rebuildBackend();
    setWrappingUp(false);
    resumeStopWaiters();
    // The next recording starts at its click too.
    if (!isImporting_)
        co_await warmUp();
}

void RecordingSession::resumeStopWaiters() {
    for (auto h : std::exchange(stopWaiters_, {}))
        h.resume();
}

QCoro::Task<std::optional<double>> RecordingSession::cropToTranscript(double ceiling) {
    if (!isImporting_ || !importWasCutShort_)
        co_return std::nullopt;
    const double length = std::min(ceiling, accumulator_.transcribedThrough());
    if (!(length > 0 && length < ceiling))
        co_return std::nullopt;
    if (lastRecordingPath_) {
        const QString path = *lastRecordingPath_;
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
    if (isImporting_) {
        setImportPaused(true);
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
        setNotice(RecordingNotice::of(RecordingNotice::Kind::couldNotPause, failure));
        co_return;
    }
    setState(CaptureState::paused);
    pauseTiming();
    releaseComputer();
    watchdogTask_.cancel();
    watchdogTask_ = {};
}

QCoro::Task<void> RecordingSession::resume() {
    QPointer<RecordingSession> self(this);
    if (isImporting_) {
        setImportPaused(false);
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
        setNotice(RecordingNotice::of(RecordingNotice::Kind::couldNotResume, failure));
        co_return;
    }
    setState(CaptureState::running);
    segmentStart_ = env_.clock->seconds();
    startTicking();
    // Silence before the pause does not count toward the auto-stop.
    silenceRun.reset();
    setCaptureHealth(CaptureHealth::healthy);
    holdComputerAwake();
    startWatchdog();
}

QCoro::Task<void> RecordingSession::importAudioFile(QString path) {
    if (state_ != CaptureState::idle || isStarting_ || isImporting_ || isWrappingUp_)
        co_return;
    if (pendingSessionWaits && pendingSessionWaits())
        co_return;
    QPointer<RecordingSession> self(this);
    setImporting(true);
    const std::optional<double> length = co_await durationOnDisk(path);
    if (!self)
        co_return;
    setImportDuration(length);
    importReadAhead = std::make_shared<ReadAhead>(importReadAheadSeconds);
    importReadToEnd_ = false;
    replaceController(
        std::make_unique<FileCaptureBackend>(path, importBlockFrames, importReadAhead));

    importAwaitsStart_ = true;
    co_await start();
    if (!self)
        co_return;
    importAwaitsStart_ = false;
    if (state_ == CaptureState::running) {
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
        if (isWrappingUp_) {
            co_await untilStopped();
        } else {
            importReadToEnd_ = true;
            co_await stop();
        }
        if (!self)
            co_return;
    }

    rebuildBackend();
    setImporting(false);
    setImportPaused(false);
    setImportDuration(std::nullopt);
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
    setNotice(
        RecordingNotice::importShortfall(shortfall->importedSeconds, shortfall->expectedSeconds()));
}

} // namespace kr::session
