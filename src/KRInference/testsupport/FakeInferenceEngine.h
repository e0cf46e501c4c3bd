#pragma once

#include "KRInference/InferenceEngine.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kr::test {

// A scriptable engine for tests. Replies are taken in order from a script (or
// made by a responder); each piece of a reply can be held back until the fake
// clock reaches a given tick, so a test decides exactly when text arrives. Every
// request is recorded, and errors can be injected into loads and replies.
class FakeInferenceEngine : public InferenceEngine {
public:
    enum class Kind { generate, generateCapped, generateTextCapped, generateWithContext, label };

    struct Request {
        Kind kind;
        QString system;
        QString user; // for a context request, the joined context and task
        QString context;
        QString task;
        std::optional<int> maxTokens;
        // The consumer stopped reading before the reply ended.
        bool cancelled = false;
    };

    struct Piece {
        QString text;
        int atTick = 0; // ticks after the request was made
    };

    struct Reply {
        std::vector<Piece> pieces;
        // Ends the reply after its pieces, at errorAtTick.
        std::exception_ptr error;
        int errorAtTick = 0;
        // A reply that never ends on its own (its consumer must cancel it).
        bool endless = false;
        // The reply ends as one cut off at its token cap.
        bool atTokenLimit = false;

        static Reply text(const QString& whole);
        static Reply inPieces(const QStringList& texts);
        static Reply failing(std::exception_ptr error, const QStringList& before = {});
    };

    FakeInferenceEngine();
    ~FakeInferenceEngine() override;

    // Replies in the order requests arrive; when the script runs dry the
    // responder (if any) answers, else the reply is empty.
    void script(Reply reply);
    void script(const QString& whole) { script(Reply::text(whole)); }
    void setResponder(std::function<Reply(const Request&)> responder);
    void failNextLoad(std::exception_ptr error);
    // What contextWindow() reports; none at first.
    void setContextWindow(std::optional<ContextWindow> window);
    // What tokenCounter() gives; none at first.
    void setTokenCounter(TokenCounter counter);

    // The fake clock: releases the pieces and ends that are due.
    void advance(int ticks = 1);
    int now() const;

    std::vector<Request> requests() const;
    int loadCount() const;
    int unloadCount() const;
    // Requests whose stream has not ended yet.
    int activeCount() const;

    QCoro::Task<void> load() override;
    QCoro::Task<void> unload() override;
    TextStream generate(const QString& system, const QString& user) override;
    TextStream generate(const QString& system, const QString& user, int maxTokens) override;
    QCoro::Task<QString> generateText(const QString& system, const QString& user,
                                      int maxTokens) override;
    TextStream generate(const QString& system, const QString& context,
                        const QString& task) override;
    QCoro::Task<QString> generateLabel(const QString& system, const QString& user,
                                       std::stop_token stop = {}) override;
    using InferenceEngine::generateText;
    std::optional<ContextWindow> contextWindow() const override;
    TokenCounter tokenCounter() const override;

private:
    struct Running;
    TextStream start(Request request);
    void releaseDueLocked(std::vector<std::function<void()>>& actions);

    mutable std::mutex mutex_;
    std::vector<Reply> script_;
    size_t nextScripted_ = 0;
    std::function<Reply(const Request&)> responder_;
    std::exception_ptr loadError_;
    std::optional<ContextWindow> contextWindow_;
    TokenCounter tokenCounter_;
    std::vector<Request> requests_;
    std::vector<std::shared_ptr<Running>> running_;
    int now_ = 0;
    int loads_ = 0;
    int unloads_ = 0;
};

} // namespace kr::test
