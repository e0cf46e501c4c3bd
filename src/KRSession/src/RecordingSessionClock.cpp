// What keeps a recording going beside its audio: the recording clock, the
// idle-sleep assertion, the stall watchdog, the recovery after a wake, and the
// mirror of the capture controller's health. Every task holds the session
// weakly and runs on its owner's thread; all time is the session clock's
// monotonic time.
#include "KRSession/RecordingSession.h"

#include <QCoroFuture>
#include <algorithm>
#include <utility>

namespace kr::session {

namespace {

constexpr std::chrono::milliseconds clockPeriod{500};
constexpr std::chrono::seconds watchdogPeriod{1};
// After a wake, a live capture silent for longer than this is restarted.
constexpr double wakeGapSeconds = 2;

} // namespace

void RecordingSession::beginTiming() {
    accumulatedElapsed_ = 0;
    segmentStart_ = env_.clock->seconds();
    set(Field::startedAt, &State::startedAt, env_.clock->wallNow());
    set(Field::lastDuration, &State::lastDuration, 0);
    set(Field::elapsed, &State::elapsed, 0);
    startTicking();
}

void RecordingSession::startTicking() {
    tickTask_.cancel();
    QPointer<RecordingSession> self(this);
    const auto clock = env_.clock;
    tickTask_ = CancellableTask<void>::start(
        [self, clock](std::stop_token stop) { return tick(self, clock, stop); });
}

QCoro::Task<void> RecordingSession::tick(QPointer<RecordingSession> self,
                                         std::shared_ptr<session::SessionClock> clock,
                                         std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (self) {
            self->recomputeElapsed();
            self->snapshotOnInterval(clock->seconds());
        }
        co_await clock->wait(clockPeriod, stop);
    }
}

void RecordingSession::pauseTiming() {
    if (segmentStart_)
        accumulatedElapsed_ += std::max(0.0, env_.clock->seconds() - *segmentStart_);
    segmentStart_.reset();
    tickTask_.cancel();
    tickTask_ = {};
    recomputeElapsed();
}

void RecordingSession::recomputeElapsed() {
    set(Field::elapsed, &State::elapsed, recordedSeconds(env_.clock->seconds()));
    // The backlog grows with the clock while the transcriber is stuck on a
    // long pass, so it is looked at on every tick too.
    followBacklog();
}

void RecordingSession::freezeTiming() {
    tickTask_.cancel();
    tickTask_ = {};
    if (segmentStart_)
        accumulatedElapsed_ += std::max(0.0, env_.clock->seconds() - *segmentStart_);
    segmentStart_.reset();
    recomputeElapsed();
}

void RecordingSession::endTiming() {
    tickTask_.cancel();
    tickTask_ = {};
    accumulatedElapsed_ = 0;
    segmentStart_.reset();
    set(Field::elapsed, &State::elapsed, 0);
}

void RecordingSession::beginRobustness() {
    const bool keepsSystemAwake = s_.audioSource == AudioSource::microphone || s_.isImporting;
    keepAwake_ = env_.keepAwake(keepsSystemAwake ? session::KeepAwake::Kind::system
                                                 : session::KeepAwake::Kind::display,
                                sleepAssertionReason);
    holdComputerAwake();
    startWatchdog();
    installWakeObserver();
}

void RecordingSession::holdComputerAwake() {
    keepAwake_->begin();
    // The recording goes on either way; the user learns that it may be cut by
    // sleep while it runs.
    if (!keepAwake_->keepsComputerAwake())
        showNotice(RecordingNotice::of(s_.isImporting
                                           ? RecordingNotice::Kind::mayFallAsleepImporting
                                           : RecordingNotice::Kind::mayFallAsleep));
}

void RecordingSession::releaseComputer() {
    keepAwake_->end();
    using K = RecordingNotice::Kind;
    if (s_.notice &&
        (s_.notice->kind == K::mayFallAsleep || s_.notice->kind == K::mayFallAsleepImporting))
        set(Field::notice, &State::notice, std::nullopt);
}

void RecordingSession::startWatchdog() {
    watchdogTask_.cancel();
    QPointer<RecordingSession> self(this);
    const auto clock = env_.clock;
    const double threshold = config_.stallThreshold;
    watchdogTask_ = CancellableTask<void>::start([self, clock, threshold](std::stop_token stop) {
        return watch(self, clock, threshold, stop);
    });
}

QCoro::Task<void> RecordingSession::watch(QPointer<RecordingSession> self,
                                          std::shared_ptr<session::SessionClock> clock,
                                          double threshold, std::stop_token stop) {
    for (;;) {
        co_await clock->wait(watchdogPeriod, stop);
        if (!self || stop.stop_requested())
            co_return;
        // Quiet while the capture reconnects or has given up; an import's
        // reader waits on purpose and is never restarted.
        if (self->s_.state == CaptureState::running && !self->s_.isImporting &&
            self->s_.captureHealth == CaptureHealth::healthy) {
            const auto controller = self->controller_;
            const std::optional<double> quiet = controller->secondsSinceLastChunk();
            if (quiet && *quiet > threshold) {
                try {
                    co_await controller->restart();
                } catch (const std::exception&) {
                    // A capture that cannot be brought back says so in its
                    // health (failed); the watchdog goes on looking.
                }
            }
        }
        if (stop.stop_requested())
            co_return;
    }
}

void RecordingSession::installWakeObserver() {
    if (wakeConnection_)
        return;
    QPointer<RecordingSession> self(this);
    wakeConnection_ = connect(env_.wake.get(), &session::WakeMonitor::woke, this, [self] {
        [[maybe_unused]] auto recovering = recoverAfterWake(self);
    });
}

QCoro::Task<void> RecordingSession::recoverAfterWake(QPointer<RecordingSession> self) {
    if (!self || self->s_.state != CaptureState::running || self->s_.isImporting)
        co_return;
    // Health is not consulted: a capture whose restarts failed gets another try.
    const auto controller = self->controller_;
    const std::optional<double> quiet = controller->secondsSinceLastChunk();
    if (!quiet || !(*quiet > wakeGapSeconds))
        co_return;
    try {
        co_await controller->restart();
    } catch (const std::exception&) {
        // The controller's health says whether the capture came back.
    }
}

void RecordingSession::endRobustness() {
    releaseComputer();
    watchdogTask_.cancel();
    watchdogTask_ = {};
    if (wakeConnection_) {
        QObject::disconnect(wakeConnection_);
        wakeConnection_ = {};
    }
}

void RecordingSession::bindHealthConsumer() {
    healthTask_.cancel();
    problemTask_.cancel();
    // The previous controller is discarded: its streams end, and with them the
    // tasks that followed them.
    if (healthStream_)
        healthStream_->cancel();
    if (problemStream_)
        problemStream_->cancel();
    healthStream_ = controller_->health();
    problemStream_ = controller_->problems();
    QPointer<RecordingSession> self(this);
    const AsyncQueue<CaptureHealth> health = *healthStream_;
    healthTask_ = CancellableTask<void>::start(
        [self, health](std::stop_token stop) { return followHealth(self, health, stop); });
    const AsyncQueue<CaptureProblem> problems = *problemStream_;
    problemTask_ = CancellableTask<void>::start(
        [self, problems](std::stop_token stop) { return followProblems(self, problems, stop); });
}

QCoro::Task<void> RecordingSession::followProblems(QPointer<RecordingSession> self,
                                                   AsyncQueue<CaptureProblem> problems,
                                                   std::stop_token stop) {
    while (!stop.stop_requested()) {
        const std::optional<CaptureProblem> problem = co_await problems.next();
        if (!problem || stop.stop_requested())
            co_return;
        // A source that ends with an error is the import's end report, taken
        // where the import awaits its file.
        if (self && problem->kind == CaptureProblem::Kind::recordingWriteFailed) {
            // The file no longer holds all that was captured, so the backlog
            // keeps what follows in memory rather than read it back from there.
            if (self->backlog_)
                self->backlog_->distrustFile();
            self->set(Field::notice, &State::notice,
                      RecordingNotice::of(RecordingNotice::Kind::recordingWriteFailed));
        }
    }
}

QCoro::Task<void> RecordingSession::followHealth(QPointer<RecordingSession> self,
                                                 AsyncQueue<CaptureHealth> health,
                                                 std::stop_token stop) {
    while (!stop.stop_requested()) {
        const std::optional<CaptureHealth> value = co_await health.next();
        if (!value || stop.stop_requested())
            co_return;
        if (self)
            self->noteCaptureHealth(*value);
    }
}

void RecordingSession::noteCaptureHealth(CaptureHealth value) {
    set(Field::captureHealth, &State::captureHealth, value);
    if (s_.state == CaptureState::idle || s_.isImporting)
        return;
    const double now = recordedSeconds(env_.clock->seconds());
    switch (value) {
    case CaptureHealth::reconnecting:
        if (!reconnectingSince_)
            reconnectingSince_ = now;
        return;
    case CaptureHealth::failed:
        // A reconnection that did not come through at once: the source is
        // away, and the controller keeps trying. Only a recording file that
        // cannot be written says more.
        if (!soundAwaySince_) {
            soundAwaySince_ = reconnectingSince_.value_or(now);
            if (!s_.notice || s_.notice->kind != RecordingNotice::Kind::recordingWriteFailed)
                set(Field::notice, &State::notice, RecordingNotice::soundAway(*soundAwaySince_));
        }
        return;
    case CaptureHealth::healthy: {
        const std::optional<double> away = std::exchange(soundAwaySince_, std::nullopt);
        reconnectingSince_.reset();
        if (!away)
            return;
        // Said in place of the notice that the sound is away, or where
        // nothing else is said.
        if (showsNoNotice() || s_.notice->kind == RecordingNotice::Kind::soundAway)
            set(Field::notice, &State::notice,
                RecordingNotice::soundBack(now, std::max(0.0, now - *away)));
        return;
    }
    }
}

} // namespace kr::session
