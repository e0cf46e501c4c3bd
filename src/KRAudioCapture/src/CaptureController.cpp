#include "KRAudioCapture/CaptureController.h"

#include "KRAudioCapture/WAVFile.h"

#include <KRCore/ExecutorTask.h>
#include <KRCore/SerialExecutor.h>
#include <QFile>
#include <QPromise>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kr {

using namespace std::chrono_literals;

namespace {

// Attempts after which a restart that keeps failing reports the audio as lost
// (it goes on trying).
constexpr int failedAfterAttempts = 5;

// The pause after a failed restart attempt: 0.5 s times the attempt, at most
// 2 s. However long the source is away, an attempt follows its return within
// 2 s, so the recording misses little of what plays once it is back.
std::chrono::milliseconds restartPause(int attempt) {
    return std::min(500ms * std::max(attempt, 1), std::chrono::milliseconds(2s));
}

// The reader of one chunk stream. It runs on a thread of its own and hops onto
// the controller's executor for each chunk.
struct Consumer {
    uint64_t id = 0;
    std::stop_source stop;
    std::thread thread;
    std::exception_ptr error;                 // the stream's error, set before the end is announced
    std::optional<ImportShortfall> shortfall; // how the stream's import ended short, likewise
    std::atomic<bool> finished{false};

    // A future of its own for each operation that waits for the end: a QFuture
    // keeps a single continuation, so two operations awaiting one future (a stop
    // and an awaitConsumption, say) would leave one of them waiting forever.
    QFuture<void> whenEnded() {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        std::lock_guard lock(endMutex);
        if (hasEnded)
            promise->finish();
        else
            endWaiters.push_back(std::move(promise));
        return future;
    }
    void announceEnd() {
        std::vector<std::shared_ptr<QPromise<void>>> waiting;
        {
            std::lock_guard lock(endMutex);
            hasEnded = true;
            waiting.swap(endWaiters);
        }
        for (auto& promise : waiting)
            promise->finish();
    }

private:
    std::mutex endMutex;
    bool hasEnded = false;
    std::vector<std::shared_ptr<QPromise<void>>> endWaiters;
};

} // namespace

struct CaptureController::Impl {
    // Declared first so that it is destroyed last: jobs still queued run against
    // a complete object.
    SerialExecutor executor{QStringLiteral("CaptureController")};
    CaptureController& owner;
    std::unique_ptr<CaptureBackend> backend;

    // Touched only on the executor.
    CaptureState state = CaptureState::idle;
    std::unique_ptr<WAVWriter> writer;
    ChunkCallback liveCallback;
    std::shared_ptr<Consumer> consumer;
    std::vector<std::shared_ptr<Consumer>> retired;
    uint64_t nextConsumerId = 1;
    bool eventWatchStarted = false;
    bool isRestarting = false;
    bool stopping = false;
    // The backend lost its stream while the run was paused (an unrequested stop
    // reported then, or a restart cut short by the pause): its resume() cannot
    // continue a stream that has ended, so the resume starts it afresh.
    bool restartOwed = false;
    bool writeFailureReported = false;
    // Ends the pause between two restart attempts (a stop, a pause, the end of
    // the controller).
    std::stop_source retryWake;

    std::thread eventThread;
    std::stop_source lifetime;
    std::mutex flightMutex;
    std::condition_variable flightDone;
    int inFlight = 0;

    Impl(CaptureController& o, std::unique_ptr<CaptureBackend> b)
        : owner(o), backend(std::move(b)) {}

    void setState(CaptureState s) {
        state = s;
        owner.stateMirror_ = s;
    }
    void markChunkTime() { owner.lastChunkNs_ = owner.clock_->now().count(); }

    template <typename T>
    auto on(QFuture<T> f) {
        return resumeOn(executor, std::move(f));
    }

    // Runs fn on the executor and blocks the calling (non-executor) thread until
    // it has run. Waits on a promise of its own, never on the executor's job
    // future, which a waiting thread could otherwise run itself.
    template <typename F>
    void runAndWait(F&& fn) {
        std::promise<void> done;
        auto ready = done.get_future();
        executor.run([&] {
            fn();
            done.set_value();
        });
        ready.wait();
    }

    void enter() {
        std::lock_guard l(flightMutex);
        ++inFlight;
    }
    void leave() {
        std::lock_guard l(flightMutex);
        if (--inFlight == 0)
            flightDone.notify_all();
    }

    // Starts body on the executor; the returned future carries its result.
    QFuture<void> launch(std::function<ExecutorTask<void>()> body) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        enter();
        executor.run([this, body = std::move(body), promise] {
            detach([](Impl* self, std::function<ExecutorTask<void>()> b,
                      std::shared_ptr<QPromise<void>> p) -> ExecutorTask<void> {
                try {
                    co_await b();
                } catch (...) {
                    p->setException(std::current_exception());
                }
                p->finish();
                self->leave();
            }(this, body, promise));
        });
        return future;
    }

    // ----- operations, on the executor -----

    ExecutorTask<void> start(std::optional<QString> wavPath, ChunkCallback onChunk) {
        if (state != CaptureState::idle)
            throw CaptureError::invalidTransition(state, "start");
        if (wavPath)
            writer = std::make_unique<WAVWriter>(*wavPath);
        liveCallback = std::move(onChunk);
        owner.totalMirror_ = 0;
        writeFailureReported = false;
        restartOwed = false;

        std::exception_ptr failure;
        std::optional<AudioChunkStream> stream;
        try {
            stream = co_await on(backend->start());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            writer.reset();
            if (wavPath)
                QFile::remove(*wavPath);
            liveCallback = nullptr;
            owner.totalMirror_ = 0;
            std::rethrow_exception(failure);
        }
        setState(CaptureState::running);
        markChunkTime();
        startConsuming(*stream);
        ensureWatchingEvents();
    }

    void startConsuming(AudioChunkStream stream) {
        pruneRetired();
        auto c = std::make_shared<Consumer>();
        c->id = nextConsumerId++;
        consumer = c;
        c->thread = std::thread([this, c, stream] {
            const std::stop_token stop = c->stop.get_token();
            try {
                while (auto chunk = stream.waitNext(stop)) {
                    if (stop.stop_requested())
                        break;
                    runAndWait([&] { consume(c->id, std::move(*chunk)); });
                }
            } catch (const ImportShortfall& shortfall) {
                // Not a failure: the file's audio, as far as it went, was all
                // consumed.
                c->shortfall = shortfall;
            } catch (...) {
                if (!stop.stop_requested()) {
                    c->error = std::current_exception();
                    owner.problems_.yield({CaptureProblem::Kind::sourceFailed, c->error});
                }
            }
            c->finished = true;
            c->announceEnd();
        });
    }

    void consume(uint64_t consumerId, AudioChunk chunk) {
        // A consumer cancelled by a restart drops what its old stream still held.
        if (!consumer || consumer->id != consumerId)
            return;
        if (state != CaptureState::running)
            return;
        markChunkTime();
        owner.totalMirror_ += chunk.frameCount();
        if (writer && !chunk.samples.empty()) {
            try {
                writer->write(std::span<const float>(chunk.samples));
            } catch (...) {
                // Capture goes on; the caller learns once per run that the
                // recording file is missing audio.
                if (!writeFailureReported) {
                    writeFailureReported = true;
                    owner.problems_.yield(
                        {CaptureProblem::Kind::recordingWriteFailed, std::current_exception()});
                }
            }
        }
        if (liveCallback)
            liveCallback(chunk);
    }

    void retireConsumer() {
        if (!consumer)
            return;
        consumer->stop.request_stop();
        retired.push_back(std::move(consumer));
        consumer.reset();
    }

    // Joins consumer threads that have ended; never waits for a running one
    // (it may be waiting for this executor).
    void pruneRetired() {
        std::erase_if(retired, [](const std::shared_ptr<Consumer>& c) {
            if (!c->finished)
                return false;
            if (c->thread.joinable())
                c->thread.join();
            return true;
        });
    }

    void ensureWatchingEvents() {
        if (eventWatchStarted)
            return;
        eventWatchStarted = true;
        CaptureBackendEventStream events = backend->events();
        eventThread = std::thread([this, events] {
            const std::stop_token stop = lifetime.get_token();
            try {
                while (events.waitNext(stop)) {
                    if (stop.stop_requested())
                        break;
                    std::promise<void> done;
                    auto restarted = done.get_future();
                    enter();
                    executor.run([this, &done] {
                        detach([](Impl* self, std::promise<void>& d) -> ExecutorTask<void> {
                            co_await self->restartAfterEvent();
                            d.set_value();
                            self->leave();
                        }(this, done));
                    });
                    restarted.wait();
                }
            } catch (...) {
                // An event stream that ends with an error simply ends the watch.
            }
        });
    }

    ExecutorTask<void> restartAfterEvent() {
        // Paused (or resuming: the state changes only once the backend has
        // resumed), the stop is remembered rather than dropped.
        if (state == CaptureState::paused && !stopping) {
            restartOwed = true;
            co_return;
        }
        co_await attemptRestart();
    }

    ExecutorTask<void> attemptRestart() {
        if (state != CaptureState::running || isRestarting || stopping)
            co_return;
        isRestarting = true;
        owner.health_.yield(CaptureHealth::reconnecting);
        // The old stream is consumed to its end (stop() finishes it) before the
        // new run starts: a restart loses none of the audio captured before it
        // and the recording stays in order.
        auto old = consumer;
        co_await on(backend->stop());
        if (old)
            co_await on(old->whenEnded());
        if (consumer == old)
            retireConsumer();

        // A sound server that is away for a while (restarted, crashed, updated)
        // comes back at the same address: the run keeps trying without end,
        // at most 2 s apart, and records on into the same file once it is
        // back. After the first attempts the health says the audio is gone;
        // a stop or a pause ends the wait between attempts at once.
        retryWake = std::stop_source();
        const std::stop_callback endOfLife(lifetime.get_token(),
                                           [wake = retryWake]() mutable { wake.request_stop(); });
        for (int attempt = 1;; ++attempt) {
            if (state != CaptureState::running || stopping || lifetime.stop_requested()) {
                // Paused meanwhile: the backend is stopped, so the resume has to
                // start it again.
                if (state == CaptureState::paused && !stopping)
                    restartOwed = true;
                isRestarting = false;
                co_return;
            }
            std::optional<AudioChunkStream> stream;
            try {
                stream = co_await on(backend->start());
            } catch (...) {
                // The attempt failed; the next one follows after a pause.
            }
            if (stream) {
                if (state != CaptureState::running || stopping) {
                    co_await on(backend->stop());
                    if (state == CaptureState::paused && !stopping)
                        restartOwed = true;
                    isRestarting = false;
                    co_return;
                }
                markChunkTime();
                startConsuming(*stream);
                owner.health_.yield(CaptureHealth::healthy);
                isRestarting = false;
                co_return;
            }
            if (attempt == failedAfterAttempts)
                owner.health_.yield(CaptureHealth::failed);
            try {
                co_await on(owner.clock_->sleep(restartPause(attempt), retryWake.get_token()));
            } catch (...) {
            }
        }
    }

    ExecutorTask<void> restart() {
        if (state == CaptureState::running)
            co_await attemptRestart();
    }

    ExecutorTask<void> warmUp() {
        if (state != CaptureState::idle)
            co_return;
        co_await on(backend->warmUp());
    }

    ExecutorTask<void> pause() {
        if (state != CaptureState::running)
            throw CaptureError::invalidTransition(state, "pause");
        retryWake.request_stop();
        co_await on(backend->pause());
        setState(CaptureState::paused);
    }

    ExecutorTask<void> resume() {
        if (state != CaptureState::paused)
            throw CaptureError::invalidTransition(state, "resume");
        // A backend whose stream ended while paused is not asked to resume it;
        // one whose resume fails reports that as an event while the state is
        // still paused, which owes the restart too.
        if (!restartOwed)
            co_await on(backend->resume());
        setState(CaptureState::running);
        const bool owed = std::exchange(restartOwed, false);
        // A restart still under way sees the running state and starts the
        // backend itself.
        if (owed && !isRestarting) {
            // Not awaited: the resume is done, the restart reports itself on the
            // health stream like any other.
            enter();
            detach([](Impl* self) -> ExecutorTask<void> {
                co_await self->attemptRestart();
                self->leave();
            }(this));
        }
    }

    ExecutorTask<void> stop() {
        if (state == CaptureState::idle)
            throw CaptureError::invalidTransition(CaptureState::idle, "stop");
        stopping = true;
        restartOwed = false;
        retryWake.request_stop();
        co_await on(backend->stop());
        if (auto c = consumer)
            co_await on(c->whenEnded());
        if (consumer) {
            retired.push_back(std::move(consumer));
            consumer.reset();
        }
        pruneRetired();
        setState(CaptureState::idle);
        stopping = false;
        if (writer) {
            try {
                writer->finalize();
            } catch (...) {
                owner.problems_.yield(
                    {CaptureProblem::Kind::recordingWriteFailed, std::current_exception()});
            }
            writer.reset();
        }
        liveCallback = nullptr;
        owner.lastChunkNs_ = -1;
    }

    ExecutorTask<void> awaitConsumption(std::optional<ImportShortfall>& shortfall) {
        auto c = consumer;
        if (!c)
            co_return;
        co_await on(c->whenEnded());
        if (c->error)
            std::rethrow_exception(c->error);
        shortfall = c->shortfall;
    }
};

CaptureController::CaptureController(std::unique_ptr<CaptureBackend> backend,
                                     std::shared_ptr<CaptureClock> clock)
    : clock_(std::move(clock)) {
    d_ = std::make_unique<Impl>(*this, std::move(backend));
}

CaptureController::~CaptureController() {
    d_->lifetime.request_stop();
    {
        std::unique_lock l(d_->flightMutex);
        d_->flightDone.wait(l, [&] { return d_->inFlight == 0; });
    }
    // Consumers are now idle or ending; stop them and wait for their threads.
    std::vector<std::shared_ptr<Consumer>> all;
    d_->runAndWait([&] {
        all = std::move(d_->retired);
        if (d_->consumer)
            all.push_back(std::move(d_->consumer));
        d_->consumer.reset();
        d_->writer.reset();
    });
    for (auto& c : all) {
        c->stop.request_stop();
        if (c->thread.joinable())
            c->thread.join();
    }
    if (d_->eventThread.joinable())
        d_->eventThread.join();
    d_->executor.waitForIdle();
}

std::optional<double> CaptureController::secondsSinceLastChunk() const {
    const int64_t last = lastChunkNs_.load();
    if (state() != CaptureState::running || last < 0)
        return std::nullopt;
    const int64_t elapsed = clock_->now().count() - last;
    return double(elapsed / 1'000'000'000) + double(elapsed % 1'000'000'000) / 1e9;
}

QFuture<void> CaptureController::start(std::optional<QString> wavPath, ChunkCallback onChunk) {
    return d_->launch([this, wavPath, onChunk] { return d_->start(wavPath, onChunk); });
}

QFuture<void> CaptureController::restart() {
    return d_->launch([this] { return d_->restart(); });
}

QFuture<void> CaptureController::warmUp() {
    return d_->launch([this] { return d_->warmUp(); });
}

QFuture<void> CaptureController::pause() {
    return d_->launch([this] { return d_->pause(); });
}

QFuture<void> CaptureController::resume() {
    return d_->launch([this] { return d_->resume(); });
}

QFuture<void> CaptureController::stop() {
    return d_->launch([this] { return d_->stop(); });
}

QFuture<std::optional<ImportShortfall>> CaptureController::awaitConsumption() {
    auto shortfall = std::make_shared<std::optional<ImportShortfall>>();
    return d_->launch([this, shortfall] { return d_->awaitConsumption(*shortfall); })
        .then([shortfall] { return *shortfall; });
}

} // namespace kr
