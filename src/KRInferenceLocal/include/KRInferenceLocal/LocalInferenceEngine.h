#pragma once

#include "KRCore/SerialExecutor.h"
#include "KRInference/InferenceEngine.h"
#include "KRMarks/TextWatermark.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>

namespace kr {

// The models shipped with the application.
enum class LocalBriefingModel { insight };

// The name of the model's folder under "Models" in the install data folder.
inline QString folderName(LocalBriefingModel) {
    return QStringLiteral("insight");
}

// The engine's own failure: after loading, no model is at hand.
class LocalInferenceError : public std::exception {
public:
    enum class Code { modelUnavailable };

    explicit LocalInferenceError(Code code) : code_(code) {}
    Code code() const noexcept { return code_; }
    const char* what() const noexcept override { return "modelUnavailable"; }
    friend bool operator==(const LocalInferenceError& a, const LocalInferenceError& b) {
        return a.code_ == b.code_;
    }

private:
    Code code_;
};

// The on-device language-model engine. Created unloaded; the first request
// loads the model, and its users unload it at the end of every turn. Requests
// run one at a time on the engine's executor (its users take turns anyway);
// the stream forms return at once.
//
// Briefing-style requests (generate(system, user) and the context form) are
// watermarked when a watermark is given. Context requests keep the prefilled
// opening (system message and context) for the next request with the same
// opening.
//
// A generation that stops because its consumer gave up ends its stream with
// CancellationError, never as a finished reply: a collector that is still
// reading cannot mistake the partial text for the whole.
class LocalInferenceEngine : public InferenceEngine {
public:
    struct Options {
        // Worker threads of the model; 0 means one per CPU the process may use.
        unsigned threads = 0;
        // Seeds every request's sampler; none draws a seed per request.
        std::optional<std::uint64_t> seed;
        // Requests that follow their input closely take the most likely token
        // instead of sampling.
        bool greedyFaithful = false;
        // Called on the engine's thread before each prefill step the engine
        // feeds itself, with the position it starts at.
        std::function<void(std::size_t start)> onPrefillStep;
        // Called on the engine's thread after each generated token, with the
        // count so far.
        std::function<void(int generated)> onToken;
    };

    // What the last request did, for tests and benchmarks.
    struct RequestRecord {
        enum class Outcome { none, finished, cancelled, failed };
        Outcome outcome = Outcome::none;
        std::size_t promptTokens = 0;
        // Positions restored from the kept prefix instead of fed to the model.
        std::size_t reusedTokens = 0;
        // Prompt positions fed to the model by this request.
        std::size_t fedTokens = 0;
        int generatedTokens = 0;
    };

    LocalInferenceEngine(std::filesystem::path modelDirectory,
                         std::optional<TextWatermark> watermark);
    LocalInferenceEngine(std::filesystem::path modelDirectory,
                         std::optional<TextWatermark> watermark, Options options);
    // Stops the requests still running and waits for them.
    ~LocalInferenceEngine() override;

    LocalInferenceEngine(const LocalInferenceEngine&) = delete;
    LocalInferenceEngine& operator=(const LocalInferenceEngine&) = delete;

    const std::filesystem::path& modelDirectory() const { return modelDirectory_; }
    const std::optional<TextWatermark>& watermark() const { return watermark_; }

    QCoro::Task<void> load() override;
    QCoro::Task<void> unload() override;
    TextStream generate(const QString& system, const QString& user) override;
    TextStream generate(const QString& system, const QString& context,
                        const QString& task) override;
    QCoro::Task<QString> generateLabel(const QString& system, const QString& user,
                                       std::stop_token stop = {}) override;
    TextStream generate(const QString& system, const QString& user, int maxTokens) override;
    QCoro::Task<QString> generateText(const QString& system, const QString& user,
                                      int maxTokens) override;
    using InferenceEngine::generateText;
    // The model configuration's position limit and the briefing reply cap.
    std::optional<ContextWindow> contextWindow() const override;
    // The model folder's tokenizer, read for the counter alone (the model may
    // be unloaded); empty when the folder has none that can be read.
    TokenCounter tokenCounter() const override;

    bool isLoaded() const;
    int loadCount() const;
    int runningCount() const;
    RequestRecord lastRequest() const;

    enum class Sampling { compressive, label, faithful };

private:
    struct State;
    struct Request;

    TextStream start(const QString& system, const QString& user, std::optional<QString> context,
                     int maxTokens, Sampling sampling);

    std::filesystem::path modelDirectory_;
    std::optional<TextWatermark> watermark_;
    std::shared_ptr<State> state_;
    // Last, so that it is destroyed first: its destructor waits for the jobs
    // that use the state above.
    SerialExecutor executor_;
};

} // namespace kr
