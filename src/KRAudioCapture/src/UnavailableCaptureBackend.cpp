/*
 * Acts as a capture backend that cannot record: start() returns a future failed with
 * unsupportedOSVersion, while pause(), resume() and stop() succeed at once without doing anything.
 */
#include "KRAudioCapture/UnavailableCaptureBackend.h"

#include <KRCore/Futures.h>

namespace kr {

QFuture<AudioChunkStream> UnavailableCaptureBackend::start() {
    return failedFuture<AudioChunkStream>(
        std::make_exception_ptr(CaptureBackendError::unsupportedOSVersion()));
}

QFuture<void> UnavailableCaptureBackend::pause() {
    return readyFuture();
}

QFuture<void> UnavailableCaptureBackend::resume() {
    return readyFuture();
}

QFuture<void> UnavailableCaptureBackend::stop() {
    return readyFuture();
}

} // namespace kr
