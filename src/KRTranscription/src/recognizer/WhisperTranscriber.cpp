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

neural::WhisperDecodingOptions WhisperTranscriber::decodingOptions(int maxTokenContext) {
    neural::WhisperDecodingOptions o;
    o.translate = false;       // task: transcribe
    o.language = std::nullopt; // the recognizer detects it
    o.temperature = 0.0;
    o.temperatureIncrement = 0.2; // on fallback
    o.temperatureFallbackCount = 5;
    o.sampleLength = maxTokenContext;
    o.topK = 5;
    o.usePrefillPrompt = true;
    o.detectLanguage = true;
    o.skipSpecialTokens = false; // spans() strips them
    o.withoutTimestamps = false; // timestamps are decoded
    o.windowClipTime = 1.0;
    o.compressionRatioThreshold = 2.4;
    o.logProbThreshold = -1.0;
    o.firstTokenLogProbThreshold = -1.5;
    o.noSpeechThreshold = 0.6;
    // The rest of the fixed set is what the runtime does without being told:
    // no verbose output (it prints nothing), no word timestamps, no maximum
    // initial timestamp, no maximum window seek, no clip timestamps (the whole
    // audio is read), no prompt or prefix tokens, no blank suppression and no
    // suppressed tokens beyond the control tokens, no concurrent workers (its
    // own thread pool splits the arithmetic) and no chunking strategy (windows
    // follow the timestamps).
    return o;
}

QFuture<std::optional<QString>> WhisperTranscriber::detectedLanguage() {
    std::lock_guard lock(mutex_);
    return readyFuture(lastDetectedLanguage_);
}

std::vector<TranscriptSpan>
WhisperTranscriber::run(const std::function<std::vector<RecognitionResult>(
                            RecognizerPipeline&, const neural::WhisperDecodingOptions&)>& call,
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
        results = call(*pipe, decodingOptions(pipe->maxTokenContext()));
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
            [&](RecognizerPipeline& p, const neural::WhisperDecodingOptions& o) {
                return p.transcribe(samples, o, stop);
            },
            stop);
    });
}

QFuture<std::vector<TranscriptSpan>> WhisperTranscriber::transcribe(const QUrl& audioURL,
                                                                    std::stop_token stop) {
    return executor_.run([this, path = audioURL.toLocalFile(), stop] {
        return run(
            [&](RecognizerPipeline& p, const neural::WhisperDecodingOptions& o) {
                return p.transcribe(path, o, stop);
            },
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
// Removes every "<|...|>" (no "|" inside) and every U+0000 from the text.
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
        // A U+0000 (the byte a model of random or damaged weights can
        // decode) is never text: kept, it is shown as a box, and it ends
        // strings in the database's character functions and in C APIs.
        if (!text[i].isNull())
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
