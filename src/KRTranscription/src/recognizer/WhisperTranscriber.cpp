#include "KRTranscription/WhisperTranscriber.h"

#include "KRCore/Cancellation.h"
#include "KRCore/Futures.h"
#include "KRCore/TextServices.h"
#include "KRTranscription/RepetitionLoop.h"

namespace kr::transcription {

RecognizerPipeline::~RecognizerPipeline() = default;

WhisperTranscriber::WhisperTranscriber(QString model, std::optional<QUrl> modelFolder,
                                       RecognizerFactory factory)
    : modelName_(std::move(model)), modelFolder_(std::move(modelFolder)),
      factory_(std::move(factory)), loader_(QStringLiteral("WhisperTranscriber load")),
      executor_(QStringLiteral("WhisperTranscriber")) {}

// The executors, declared last, are destroyed first and wait for their jobs.
WhisperTranscriber::~WhisperTranscriber() = default;

RecognizerConfiguration WhisperTranscriber::configuration() const {
    RecognizerConfiguration c;
    if (modelFolder_)
        c.modelFolder = modelFolder_->toLocalFile();
    else
        c.modelName = modelName_;
    return c;
}

QFuture<void> WhisperTranscriber::prepare() {
    std::lock_guard lock(mutex_);
    wanted_ = true;
    if (pipe_)
        return readyFuture();
    if (!loading_) {
        loading_ = loader_.run([this, config = configuration()] {
            std::unique_ptr<RecognizerPipeline> created;
            QString failure;
            try {
                created = factory_(config);
                if (!created)
                    failure = QStringLiteral("the recognizer gave no pipeline");
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            } catch (...) {
                failure = QStringLiteral("unknown error");
            }
            std::lock_guard lock(mutex_);
            loading_.reset();
            if (!failure.isNull())
                throw TranscriptionError::modelLoadFailed(failure);
            if (wanted_)
                pipe_ = std::move(created);
        });
    }
    return *loading_;
}

QFuture<void> WhisperTranscriber::release() {
    std::lock_guard lock(mutex_);
    pipe_.reset();
    wanted_ = false;
    return readyFuture();
}

RecognizerDecodingOptions
WhisperTranscriber::decodingOptions(const RecognizerPipeline& pipe) const {
    // Every other option keeps the value the options type fixes.
    RecognizerDecodingOptions o;
    o.sampleLength = pipe.maxTokenContext();
    return o;
}

QFuture<std::optional<QString>> WhisperTranscriber::detectedLanguage() {
    std::lock_guard lock(mutex_);
    return readyFuture(lastDetectedLanguage_);
}

std::vector<TranscriptSpan> WhisperTranscriber::run(
    const std::function<std::vector<RecognitionResult>(RecognizerPipeline&,
                                                       const RecognizerDecodingOptions&)>& call,
    const std::stop_token& stop) {
    // The load runs on its own executor, so waiting for it here cannot
    // deadlock this one.
    waitForResult(prepare());
    std::shared_ptr<RecognizerPipeline> pipe;
    {
        std::lock_guard lock(mutex_);
        pipe = pipe_;
    }
    if (!pipe)
        throw TranscriptionError::modelNotLoaded();
    kr::throwIfCancelled(stop);
    std::vector<RecognitionResult> results;
    try {
        results = call(*pipe, decodingOptions(*pipe));
    } catch (const kr::CancellationError&) {
        throw;
    } catch (const std::exception& e) {
        throw TranscriptionError::transcriptionFailed(QString::fromUtf8(e.what()));
    }
    captureLanguage(results);
    return spans(results);
}

QFuture<std::vector<TranscriptSpan>> WhisperTranscriber::transcribe(std::vector<float> samples,
                                                                    std::stop_token stop) {
    return executor_.run([this, samples = std::move(samples), stop] {
        return run(
            [&](RecognizerPipeline& p, const RecognizerDecodingOptions& o) {
                return p.transcribe(samples, o, stop);
            },
            stop);
    });
}

QFuture<std::vector<TranscriptSpan>> WhisperTranscriber::transcribe(const QUrl& audioURL,
                                                                    std::stop_token stop) {
    return executor_.run([this, path = audioURL.toLocalFile(), stop] {
        return run([&](RecognizerPipeline& p,
                       const RecognizerDecodingOptions& o) { return p.transcribe(path, o, stop); },
                   stop);
    });
}

void WhisperTranscriber::captureLanguage(const std::vector<RecognitionResult>& results) {
    for (const auto& r : results)
        if (!r.language.isEmpty()) {
            std::lock_guard lock(mutex_);
            lastDetectedLanguage_ = r.language;
            return;
        }
}

namespace {
// Removes every "<|...|>" (no "|" inside) from the text.
QString withoutSpecialTokens(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == u'<' && i + 1 < n && text[i + 1] == u'|') {
            qsizetype j = i + 2;
            while (j < n && text[j] != u'|')
                ++j;
            if (j + 1 < n && text[j + 1] == u'>') {
                i = j + 2;
                continue;
            }
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}
} // namespace

std::vector<TranscriptSpan>
WhisperTranscriber::spans(const std::vector<RecognitionResult>& results) {
    std::vector<TranscriptSpan> out;
    for (const auto& r : results)
        for (const auto& seg : r.segments) {
            QString text = kr::text::trimmed(withoutSpecialTokens(seg.text));
            text = kr::text::trimmed(RepetitionLoop::collapsed(text));
            if (text.isEmpty())
                continue;
            out.emplace_back(text, static_cast<double>(seg.start), static_cast<double>(seg.end));
        }
    return RepetitionLoop::collapsing(out);
}

} // namespace kr::transcription
