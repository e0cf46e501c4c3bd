#pragma once

#include "KRCore/SerialExecutor.h"
#include "KRTranscription/Transcriber.h"

#include <KRNeural/WhisperRecognizer.h>
#include <QFuture>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace kr::transcription {

// How the adapter configures the speech recognizer: a model name or a folder.
// The recognizer never downloads and writes no log, so there is no download
// switch or log level to set; every other setting is the recognizer's own.
struct RecognizerConfiguration {
    std::optional<QString> modelName;
    std::optional<QString> modelFolder; // a file-system path
};

struct RecognizedSegment {
    QString text; // may hold special tokens such as "<|0.00|>"
    float start = 0;
    float end = 0;
};

struct RecognitionResult {
    QString language; // possibly empty
    std::vector<RecognizedSegment> segments;
};

// A loaded recognizer. Calls may throw; kr::CancellationError means the stop
// token asked to stop.
class RecognizerPipeline {
public:
    virtual ~RecognizerPipeline();
    virtual int maxTokenContext() const = 0;
    virtual std::vector<RecognitionResult> transcribe(const std::vector<float>& samples,
                                                      const neural::WhisperDecodingOptions& options,
                                                      std::stop_token stop) = 0;
    virtual std::vector<RecognitionResult> transcribe(const QString& audioPath,
                                                      const neural::WhisperDecodingOptions& options,
                                                      std::stop_token stop) = 0;
};

// Creates (and so loads) a pipeline; throws with a readable reason.
using RecognizerFactory =
    std::function<std::unique_ptr<RecognizerPipeline>(const RecognizerConfiguration&)>;

// The pipeline of the in-house runtime over a model folder ("asr").
std::unique_ptr<RecognizerPipeline> makeNeuralRecognizer(const RecognizerConfiguration& config);

// The Transcriber over the on-device speech recognizer: one shared model
// load, one fixed set of decoding options, special tokens stripped and
// decoder loops collapsed, the detected language remembered.
class WhisperTranscriber : public Transcriber {
public:
    WhisperTranscriber(QString model, std::optional<QUrl> modelFolder,
                       RecognizerFactory factory = makeNeuralRecognizer);
    ~WhisperTranscriber() override;

    QFuture<void> prepare() override;
    QFuture<void> release() override;
    QFuture<std::vector<TranscriptSpan>> transcribe(std::vector<float> samples,
                                                    std::stop_token stop) override;
    QFuture<std::vector<TranscriptSpan>> transcribe(const QUrl& audioURL,
                                                    std::stop_token stop) override;
    QFuture<std::optional<QString>> detectedLanguage() override;

    // The configuration a load uses (public for tests).
    RecognizerConfiguration configuration() const;
    // The one set of decoding options both transcription calls use, for a
    // recognizer whose token context is `maxTokenContext` (public for tests).
    static neural::WhisperDecodingOptions decodingOptions(int maxTokenContext);

private:
    std::vector<TranscriptSpan>
    run(const std::function<std::vector<RecognitionResult>(
            RecognizerPipeline&, const neural::WhisperDecodingOptions&)>& call,
        const std::stop_token& stop);
    void captureLanguage(const std::vector<RecognitionResult>& results);
    static std::vector<TranscriptSpan> spans(const std::vector<RecognitionResult>& results);

    const QString modelName_;
    const std::optional<QUrl> modelFolder_;
    const RecognizerFactory factory_;

    // State shared by the callers' threads, the transcription jobs and the
    // load; a transcription holds its own reference to the pipeline, so
    // release() never waits for one to finish.
    mutable std::mutex mutex_;
    std::shared_ptr<RecognizerPipeline> pipe_;
    std::optional<QFuture<void>> loading_;
    // Whether a load that completes may keep its pipeline: release() after
    // the latest prepare() says no, so a load finishing after the recording
    // ended does not leave the model resident.
    bool wanted_ = false;
    std::optional<QString> lastDetectedLanguage_;

    // Declared last: destroyed first, so jobs end before the state goes.
    kr::SerialExecutor loader_;
    kr::SerialExecutor executor_;
};

} // namespace kr::transcription
