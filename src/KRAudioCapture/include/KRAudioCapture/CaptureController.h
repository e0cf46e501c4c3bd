#pragma once

#include "KRAudioCapture/CaptureBackend.h"
#include "KRAudioCapture/CaptureClock.h"
#include "KRAudioCapture/ImportShortfall.h"

#include <KRCore/AsyncQueue.h>
#include <QFuture>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kr {

// Something the controller's caller needs to know that is neither a state
// change nor a health change: the recording file could not be written (capture
// goes on, chunks keep flowing) or the source ended its stream with an error.
struct CaptureProblem {
    enum class Kind { recordingWriteFailed, sourceFailed };
    Kind kind;
    std::exception_ptr error;
};

// Runs one capture backend from start to stop. For every chunk consumed while
// running it first appends the samples to the recording file and then hands the
// chunk to the caller's callback; it restarts the backend when the backend
// reports an unrequested stop or the caller asks, for as long as the source
// stays away, publishing health on a stream.
//
// An actor: its state is touched only on its own serial executor. The public
// operations return futures; while one waits for the backend, chunks and other
// calls run. Chunk streams are read on consumer threads that only hop onto the
// executor, one chunk at a time, in stream order.
//
// Destroy it from a thread other than its executor (never from the chunk
// callback); the destructor ends its consumer threads and waits for operations
// still in flight.
class CaptureController {
public:
    // Runs on the controller's executor, once per consumed chunk, in order; it
    // must return quickly and must not wait for the controller.
    using ChunkCallback = std::function<void(const AudioChunk&)>;

    explicit CaptureController(std::unique_ptr<CaptureBackend> backend,
                               std::shared_ptr<CaptureClock> clock = CaptureClock::system());
    ~CaptureController();
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    // Readable from any thread.
    CaptureState state() const { return stateMirror_.load(); }
    // Samples of all chunks consumed while running since the last start.
    int64_t totalSampleCount() const { return totalMirror_.load(); }
    // The same stream every time; never finished by the controller.
    AsyncQueue<CaptureHealth> health() const { return health_; }
    // The same stream every time; never finished by the controller.
    AsyncQueue<CaptureProblem> problems() const { return problems_; }
    // Seconds since the last consumed chunk (or the latest backend start) while
    // running; absent otherwise.
    std::optional<double> secondsSinceLastChunk() const;

    // idle -> running. Creates the recording file when a path is given; fails
    // with CaptureError, the file's AudioFileError, or the backend's error (the
    // new file is then deleted and the state stays idle).
    QFuture<void> start(std::optional<QString> wavPath, ChunkCallback onChunk = {});
    // While running: stops and starts the backend again, trying until it
    // starts, the run is paused or stopped, or the controller goes: pauses of
    // 0.5 s times the attempt, at most 2 s, between attempts, health `failed`
    // after the fifth failed attempt, `healthy` once it is back.
    QFuture<void> restart();
    // While idle: lets the backend open its source ahead of the next start
    // (CaptureBackend::warmUp); does nothing otherwise.
    QFuture<void> warmUp();
    QFuture<void> pause();
    QFuture<void> resume();
    // running or paused -> idle, after every chunk the backend delivered before
    // its stop was consumed; finalizes the recording file.
    QFuture<void> stop();
    // Completes when the current chunk stream has been consumed to its end (at
    // once when there is none). For an import whose file did not come through
    // whole (cut off, damaged, unreadable after some point) its value says how
    // much was imported of how much; otherwise it holds nothing. Fails only
    // with an error the source ended its stream with (an import whose reader
    // could not open the file at all).
    QFuture<std::optional<ImportShortfall>> awaitConsumption();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    AsyncQueue<CaptureHealth> health_;
    AsyncQueue<CaptureProblem> problems_;
    std::atomic<CaptureState> stateMirror_{CaptureState::idle};
    std::atomic<int64_t> totalMirror_{0};
    std::atomic<int64_t> lastChunkNs_{-1};
    std::shared_ptr<CaptureClock> clock_;
};

} // namespace kr
