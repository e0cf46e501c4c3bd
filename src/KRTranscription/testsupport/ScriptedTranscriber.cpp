/*
 * Plays a recognizer from a script, so a test can choose readings, failures and languages and
 * afterwards inspect the recorded calls. Both transcribe overloads end in answer(), which runs the
 * hook, records the call and then takes the first that applies: injected failure, stop request,
 * queued reading, hearing function, empty reading. The futures are already finished when returned,
 * and one mutex guards the script and the record. LanguageBlindTranscriber is a bare engine that
 * succeeds at everything and hears nothing.
 */
#include "ScriptedTranscriber.h"

#include "KRCore/Cancellation.h"
#include "KRCore/Futures.h"

namespace kr::test {

using namespace kr::transcription;

void ScriptedTranscriber::enqueue(ScriptedReading reading) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reading));
}

void ScriptedTranscriber::setHearing(Hearing hearing) {
    std::lock_guard lock(mutex_);
    hearing_ = std::move(hearing);
}

// A positive count fails that many transcriptions, 0 fails none, and a negative one fails them all
// until the setting is replaced. A null error turns the injection off.
void ScriptedTranscriber::failTranscriptions(std::exception_ptr error, int count) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
    failuresLeft_ = count;
}

// Stays in force for every later prepare() until replaced; a null error lets them succeed again.
void ScriptedTranscriber::failPrepare(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    prepareFailure_ = std::move(error);
}

void ScriptedTranscriber::setOnTranscribe(std::function<void(size_t)> hook) {
    std::lock_guard lock(mutex_);
    onTranscribe_ = std::move(hook);
}

void ScriptedTranscriber::setKeepSamples(bool keep) {
    std::lock_guard lock(mutex_);
    keepSamples_ = keep;
}

std::vector<ScriptedTranscriber::Call> ScriptedTranscriber::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<ScriptedTranscriber::Call> ScriptedTranscriber::transcriptions() const {
    std::lock_guard lock(mutex_);
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.kind == CallKind::transcribeSamples || c.kind == CallKind::transcribeFile)
            out.push_back(c);
    return out;
}

bool ScriptedTranscriber::isPrepared() const {
    std::lock_guard lock(mutex_);
    return prepared_;
}

QFuture<void> ScriptedTranscriber::prepare() {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{CallKind::prepare});
    // The call is already recorded, and prepared_ keeps its former value when the failure is
    // returned.
    if (prepareFailure_)
        return failedFuture<void>(prepareFailure_);
    prepared_ = true;
    return readyFuture();
}

QFuture<void> ScriptedTranscriber::release() {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{CallKind::release});
    prepared_ = false;
    return readyFuture();
}

QFuture<std::vector<TranscriptSpan>> ScriptedTranscriber::transcribe(std::vector<float> samples,
                                                                     std::stop_token stop) {
    Call call{CallKind::transcribeSamples};
    call.sampleCount = samples.size();
    return answer(std::move(call), samples, stop);
}

QFuture<std::vector<TranscriptSpan>> ScriptedTranscriber::transcribe(const QUrl& audioURL,
                                                                     std::stop_token stop) {
    Call call{CallKind::transcribeFile};
    call.url = audioURL;
    // A file call carries no samples, so a hearing function gets an empty vector and has to cope
    // with it.
    return answer(std::move(call), {}, stop);
}

QFuture<std::vector<TranscriptSpan>> ScriptedTranscriber::answer(Call call,
                                                                 const std::vector<float>& samples,
                                                                 const std::stop_token& stop) {
    std::function<void(size_t)> hook;
    size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        hook = onTranscribe_;
        index = transcriptionCount_++;
    }
    // Runs on a copy and without the mutex, so the hook may call this object's own methods, such
    // as enqueue() or calls(), without a deadlock. The index counts transcriptions from 0.
    if (hook)
        hook(index);

    std::lock_guard lock(mutex_);
    // Read after the hook, so a hook that requests the stop cancels the very call it was told
    // about.
    call.stopRequested = stop.stop_requested();
    if (keepSamples_)
        call.samples = samples;
    // Recorded before the outcome is chosen, so failed and cancelled transcriptions show up in
    // calls() too.
    calls_.push_back(std::move(call));
    using Spans = std::vector<TranscriptSpan>;
    // An injected failure wins over the stop request: it stands for a recognizer
    // that reports an interruption as a failure of its own.
    if (failure_ && failuresLeft_ != 0) {
        if (failuresLeft_ > 0)
            --failuresLeft_;
        return failedFuture<Spans>(failure_);
    }
    // Returns before the script is touched: a cancelled call leaves the next reading in the queue
    // for the call after it.
    if (stop.stop_requested())
        return failedFuture<Spans>(std::make_exception_ptr(kr::CancellationError()));
    ScriptedReading reading;
    if (!script_.empty()) {
        reading = std::move(script_.front());
        script_.pop_front();
    } else if (hearing_) {
        // Runs with the mutex held, unlike the hook, so a hearing function must not call back into
        // this object.
        reading = hearing_(samples);
    }
    // A queued reading with an error is used up all the same, and its language is not taken over.
    if (reading.error)
        return failedFuture<Spans>(reading.error);
    // A reading without a language leaves the one heard earlier in place.
    if (reading.language)
        language_ = reading.language;
    return readyFuture<Spans>(std::move(reading.spans));
}

QFuture<std::optional<QString>> ScriptedTranscriber::detectedLanguage() {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{CallKind::detectedLanguage});
    return readyFuture(language_);
}

QFuture<void> LanguageBlindTranscriber::prepare() {
    return readyFuture();
}
QFuture<void> LanguageBlindTranscriber::release() {
    return readyFuture();
}
QFuture<std::vector<TranscriptSpan>> LanguageBlindTranscriber::transcribe(std::vector<float>,
                                                                          std::stop_token) {
    return readyFuture(std::vector<TranscriptSpan>{});
}
QFuture<std::vector<TranscriptSpan>> LanguageBlindTranscriber::transcribe(const QUrl&,
                                                                          std::stop_token) {
    return readyFuture(std::vector<TranscriptSpan>{});
}

} // namespace kr::test
