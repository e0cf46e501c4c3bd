#include "KRAudioCapture/UnavailableCaptureBackend.h"

namespace kr {

QFuture<AudioChunkStream> UnavailableCaptureBackend::start() {
    return QtFuture::makeExceptionalFuture<AudioChunkStream>(
        std::make_exception_ptr(CaptureBackendError::unsupportedOSVersion()));
}

QFuture<void> UnavailableCaptureBackend::pause() {
    return QtFuture::makeReadyFuture();
}

QFuture<void> UnavailableCaptureBackend::resume() {
    return QtFuture::makeReadyFuture();
}

QFuture<void> UnavailableCaptureBackend::stop() {
    return QtFuture::makeReadyFuture();
}

} // namespace kr
