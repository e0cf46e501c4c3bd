#pragma once

#include "KRAudioCapture/CaptureTypes.h"

#include <KRCore/AsyncQueue.h>
#include <QFuture>

namespace kr {

// The chunk stream of one capture run and a backend's event stream. Both buffer
// without bound: producers (platform audio threads included) only push.
using AudioChunkStream = AsyncQueue<AudioChunk>;
using CaptureBackendEventStream = AsyncQueue<CaptureBackendEvent>;

// The interface of every capture source. The capture controller is a backend's
// only caller and calls it one operation at a time.
//
// Every operation returns a QFuture that may complete on any thread. Failures
// travel as the future's exception, set with QPromise::setException(
// std::exception_ptr) or kr::failedFuture (KRCore/Futures.h) so that the caller
// receives the original typed error (CaptureBackendError, AudioFileError, ...).
//
// What the controller relies on:
// - chunks are 16 kHz mono float and are written to the recording unchanged;
// - the chunk stream buffers without bound; a platform callback never waits;
// - stop() finishes the stream of the current run (the controller's stop waits
//   for the consumer of that stream to end);
// - start() may be called again after stop() and after a failed start();
// - events() yields stopped(reason) only for a stop nobody asked for; each one
//   makes the controller restart the backend while it is recording.
class CaptureBackend {
public:
    virtual ~CaptureBackend();

    // Begins a capture run and returns a new chunk stream for it. On failure no
    // capture runs.
    virtual QFuture<AudioChunkStream> start() = 0;
    // Stops delivering chunks (the device may be released) but keeps the run's
    // stream open. Never fails.
    virtual QFuture<void> pause() = 0;
    // Continues delivering into the same stream. Never fails; a backend with an
    // event stream reports a failed resume as stopped(reason).
    virtual QFuture<void> resume() = 0;
    // Ends the run: releases the device or reader and finishes the run's stream.
    // Never fails.
    virtual QFuture<void> stop() = 0;
    // The backend's event stream; the same stream on every call for backends that
    // report events. The default is a stream that has already ended.
    virtual CaptureBackendEventStream events();
    // While no run is under way: opens the source ahead of start(), so that a
    // start records from the moment it is asked, not from when the source
    // has come up. What the source hears before start() is dropped. Never
    // fails; the default does nothing.
    virtual QFuture<void> warmUp();
};

} // namespace kr
