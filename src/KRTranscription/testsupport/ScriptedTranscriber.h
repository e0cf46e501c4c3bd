#pragma once

#include "KRTranscription/Transcriber.h"

#include <QUrl>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kr::test {

using kr::transcription::Transcriber;
using kr::transcription::TranscriptSpan;

// What the scripted recognizer answers to one transcription: spans timed from
// the first sample it was given and the language it reports, or an error.
struct ScriptedReading {
    std::vector<TranscriptSpan> spans;
    std::optional<QString> language;
    std::exception_ptr error;

    static ScriptedReading failing(std::exception_ptr error) {
        ScriptedReading r;
        r.error = std::move(error);
        return r;
    }
};

// A Transcriber for tests: answers each transcription from a script of readings,
// then from a "hearing" function of the samples; can fail on demand; records
// every call. Futures complete at once on the calling thread. Thread-safe.
class ScriptedTranscriber : public Transcriber {
public:
    enum class CallKind { prepare, release, transcribeSamples, transcribeFile, detectedLanguage };
    struct Call {
        explicit Call(CallKind kind) : kind(kind) {}
        CallKind kind;
        size_t sampleCount = 0;
        std::vector<float> samples; // only when keepSamples is on
        QUrl url;
        bool stopRequested = false;
    };
    using Hearing = std::function<ScriptedReading(const std::vector<float>& samples)>;

    // Readings used one per transcription, in order, before the hearing function.
    void enqueue(ScriptedReading reading);
    void setHearing(Hearing hearing);
    // The next `count` transcriptions fail with error (count < 0: every one).
    void failTranscriptions(std::exception_ptr error, int count = -1);
    void failPrepare(std::exception_ptr error);
    // Runs at the start of every transcription with its 0-based index, before the
    // stop token is looked at: a test can ask to stop "while the model works".
    void setOnTranscribe(std::function<void(size_t index)> hook);
    void setKeepSamples(bool keep);

    std::vector<Call> calls() const;
    std::vector<Call> transcriptions() const;
    bool isPrepared() const;

    QFuture<void> prepare() override;
    QFuture<void> release() override;
    QFuture<std::vector<TranscriptSpan>> transcribe(std::vector<float> samples,
                                                    std::stop_token stop) override;
    QFuture<std::vector<TranscriptSpan>> transcribe(const QUrl& audioURL,
                                                    std::stop_token stop) override;
    QFuture<std::optional<QString>> detectedLanguage() override;

private:
    QFuture<std::vector<TranscriptSpan>> answer(Call call, const std::vector<float>& samples,
                                                const std::stop_token& stop);

    mutable std::mutex mutex_;
    std::deque<ScriptedReading> script_;
    Hearing hearing_;
    std::exception_ptr failure_;
    int failuresLeft_ = 0;
    std::exception_ptr prepareFailure_;
    std::function<void(size_t)> onTranscribe_;
    bool keepSamples_ = false;
    bool prepared_ = false;
    size_t transcriptionCount_ = 0;
    std::optional<QString> language_;
    std::vector<Call> calls_;
};

// A scripted engine that leaves detectedLanguage() at the interface's default.
class LanguageBlindTranscriber : public Transcriber {
public:
    QFuture<void> prepare() override;
    QFuture<void> release() override;
    QFuture<std::vector<TranscriptSpan>> transcribe(std::vector<float> samples,
                                                    std::stop_token stop) override;
    QFuture<std::vector<TranscriptSpan>> transcribe(const QUrl& audioURL,
                                                    std::stop_token stop) override;
};

} // namespace kr::test
