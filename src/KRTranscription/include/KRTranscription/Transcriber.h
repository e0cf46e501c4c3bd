#pragma once

#include "KRCore/Futures.h"
#include "KRTranscription/TranscriptSpan.h"

#include <QFuture>
#include <QUrl>
#include <optional>
#include <stop_token>
#include <vector>

namespace kr::transcription {

// A speech-to-text engine. Every operation is asynchronous and returns a QFuture
// that the engine completes from its own thread (an actor's executor) or at once
// (a scripted engine); callers either co_await it or, on a worker thread of their
// own, block on it. Completing a future must never need the caller's event loop.
//
// Errors travel in the future as the engine threw them (TranscriptionError, or
// kr::CancellationError when the stop token asked to stop): an engine that is an
// actor runs its jobs with SerialExecutor::run, a scripted one answers with
// kr::readyFuture / kr::failedFuture (KRCore/Futures.h).
//
// The stop token reaches the engine's inner loop: a long transcription checks it
// between steps and ends with kr::CancellationError.
class Transcriber {
public:
    virtual ~Transcriber();

    // Loads the model if it is not loaded; overlapping calls share one load.
    // Fails with TranscriptionError::modelLoadFailed.
    virtual QFuture<void> prepare() = 0;
    // Drops the loaded model; a later transcription loads it again. Never fails.
    virtual QFuture<void> release() = 0;
    // 16 kHz mono float samples in, spans timed from the first sample out.
    virtual QFuture<std::vector<TranscriptSpan>> transcribe(std::vector<float> samples,
                                                            std::stop_token stop) = 0;
    // The same for an audio file the engine reads itself.
    virtual QFuture<std::vector<TranscriptSpan>> transcribe(const QUrl& audioURL,
                                                            std::stop_token stop) = 0;
    // The language code of the most recent transcription that reported one.
    // Engines that cannot tell the language keep this default: none.
    virtual QFuture<std::optional<QString>> detectedLanguage();
};

// Waits, on a worker thread, for an engine's answer: its result, or its error as
// the engine threw it. An engine that drops a request without answering has
// failed it: that is a TranscriptionError, never an empty success, and never a
// cancellation, which would keep the failure out of the streaming transcriber's
// failure count.
template <typename T>
T waitForAnswer(QFuture<T> answer) {
    return kr::waitForResult(std::move(answer), [] {
        return TranscriptionError::transcriptionFailed(
            QStringLiteral("the engine abandoned the request"));
    });
}

} // namespace kr::transcription
