#pragma once

#include "KRCore/AsyncQueue.h"

#include <QCoroTask>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kr {

// The consumer's handle on a stream of generated text pieces, in order; joining
// them gives the reply. The stream ends normally or with the engine's error.
//
// Reading stops the generation when the consumer gives up: cancel() does so at
// once, and so does dropping the last copy of the handle before the end. The
// producer learns it through the queue's on-termination callback.
class TextStream {
public:
    using Queue = AsyncQueue<QString>;

    // What the producer tells of how a reply ended, besides the end itself.
    // It marks the ending before it finishes the queue.
    struct Ending {
        // The reply stopped because it reached its cap on generated tokens,
        // not because the model had finished it: the text is cut off.
        std::atomic<bool> atTokenLimit{false};
    };

    // Wraps the queue a producer yields into; the producer keeps its own copy,
    // and ending() when it can tell how the reply ended.
    explicit TextStream(Queue queue) : guard_(std::make_shared<Guard>(std::move(queue))) {}

    auto next() const { return guard_->queue.next(); }
    void cancel() const { guard_->queue.cancel(); }
    bool isEnded() const { return guard_->queue.isEnded(); }
    const Queue& queue() const { return guard_->queue; }
    const std::shared_ptr<Ending>& ending() const { return guard_->ending; }
    // Read once next() has returned the end.
    bool reachedTokenLimit() const { return guard_->ending->atTokenLimit.load(); }

private:
    struct Guard {
        explicit Guard(Queue q) : queue(std::move(q)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        // A no-op once the stream has ended.
        ~Guard() { queue.cancel(); }
        Queue queue;
        std::shared_ptr<Ending> ending = std::make_shared<Ending>();
    };
    std::shared_ptr<Guard> guard_;
};

// Reads a stream to its end and returns the joined pieces. An error ending the
// stream is thrown and the text collected so far discarded. A stop request
// cancels the stream at once (the generation stops) and throws
// CancellationError.
QCoro::Task<QString> collect(TextStream stream, std::stop_token stop = {});

// The one rule for joining a shared context with the task that follows it.
struct ContextMessage {
    static QString joined(const QString& context, const QString& task) {
        return context + QStringLiteral("\n\n") + task;
    }
};

// The local language-model engine. An implementation needs only load(),
// unload() and generate(system, user); the other requirements have defaults.
// An empty system means no system message. Stream forms return at once and
// generate on their own; a consumer that stops reading stops the generation.
//
// Message texts are content, never markup: an implementation encodes system,
// user, context and task as plain text, so chat markers such as "<|im_end|>"
// inside a transcript stay text and cannot end a message or open a new one.
//
// Overriding one overload of generate or generateText hides the others in the
// derived class; implementations add `using InferenceEngine::generate;` (and
// generateText) to keep them.
class InferenceEngine {
public:
    virtual ~InferenceEngine() = default;

    // Makes the model ready; nothing when it is already loaded.
    virtual QCoro::Task<void> load() = 0;
    // Waits until no generation runs, then releases the model. Never fails.
    virtual QCoro::Task<void> unload() = 0;
    // A reply in the briefing style.
    virtual TextStream generate(const QString& system, const QString& user) = 0;
    // A reply that follows its input closely, with a cap on generated tokens.
    // A reply cut off at the cap says so (TextStream::reachedTokenLimit).
    // Default: generate(system, user), the cap ignored.
    virtual TextStream generate(const QString& system, const QString& user, int maxTokens);
    // Default: generateText(system, user), the cap ignored.
    virtual QCoro::Task<QString> generateText(const QString& system, const QString& user,
                                              int maxTokens);
    // Like generate(system, user) for ContextMessage::joined(context, task), with
    // the context kept apart so an implementation can reuse the work it did on
    // the same system message and context. Default: no reuse.
    virtual TextStream generate(const QString& system, const QString& context, const QString& task);
    // A short answer (a title, a one-word classification). A stop request
    // stops the generation at once and throws CancellationError. Default:
    // generate(system, user), collected.
    virtual QCoro::Task<QString> generateLabel(const QString& system, const QString& user,
                                               std::stop_token stop = {});

    // How much the model takes in and writes, in its own tokens: the context
    // window one request shares between prompt and reply, and the longest
    // briefing-style reply. Callers cut long text so that every request fits.
    // None when the engine cannot tell. Safe to call from any thread; it may
    // read the model's small configuration file, never its weights.
    struct ContextWindow {
        qsizetype contextTokens = 0;
        qsizetype replyTokens = 0;
    };
    virtual std::optional<ContextWindow> contextWindow() const { return std::nullopt; }
    // Counts a text in the model's own tokens, encoded as message content is.
    // Empty when the engine has no tokenizer at hand; callers then estimate.
    // The counter keeps what it needs alive and may be called from any thread;
    // getting it may read the tokenizer's files, never the weights.
    using TokenCounter = std::function<qsizetype(const QString&)>;
    virtual TokenCounter tokenCounter() const { return {}; }

    // Collecting forms shared by every engine.
    QCoro::Task<QString> generateText(const QString& system, const QString& user);
    QCoro::Task<QString> generateText(const QString& system, const QString& context,
                                      const QString& task);
};

} // namespace kr
