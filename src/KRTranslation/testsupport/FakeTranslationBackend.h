#pragma once

#include "KRTranslation/TranslationBackend.h"
#include "KRTranslation/TranslationError.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kr::test {

// A scriptable translation backend for tests. Answers come from a responder
// (by default the text tagged with the target, as the echo translator does);
// each call can be held back for a delay chosen per call, so that later calls
// finish before earlier ones; pairs can be made available or not one by one;
// chosen texts fail with a given error; and batches can answer out of order,
// leave identifiers out or add answers nobody asked for. Every call is recorded.
class FakeTranslationBackend : public translation::TranslationBackend {
public:
    using Responder = std::function<QString(const QString& text, const TranslationLanguage& source,
                                            const TranslationLanguage& target)>;

    struct Call {
        QString text; // a batch's texts joined by blank lines
        TranslationLanguage source;
        TranslationLanguage target;
        bool batch = false;
        bool cancelled = false;
    };

    FakeTranslationBackend();

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    // Every pair not set one by one has this availability (installed at first).
    void setDefaultAvailability(translation::PairAvailability a) { defaultAvailability_ = a; }
    void setAvailability(const QString& source, const QString& target,
                         translation::PairAvailability a);
    void setTakesUnknownSource(bool value) { takesUnknownSource_ = value; }
    // What it stands for (a pair package at first).
    void setTranslationEngine(translation::TranslationEngine engine) { engine_ = engine; }
    // How long the n-th call (counted from 0) waits before it answers.
    void setDelay(std::function<std::chrono::milliseconds(int call, const QString& text)> delay) {
        delay_ = std::move(delay);
    }
    // Makes a call for a text fail; none lets it answer.
    void setFailure(
        std::function<std::optional<translation::TranslationError>(const QString& text)> failure) {
        failure_ = std::move(failure);
    }
    // Batch answers: reversed order, identifiers dropped, bogus extra answers.
    void setBatchReversed(bool value) { batchReversed_ = value; }
    void setBatchDroppedIdentifiers(QSet<QString> ids) { batchDropped_ = std::move(ids); }
    void setBatchExtraAnswers(std::vector<translation::BatchResponse> extra) {
        batchExtra_ = std::move(extra);
    }

    const std::vector<Call>& calls() const { return calls_; }
    int activeCount() const { return active_; }
    int maxActiveCount() const { return maxActive_; }

    translation::PairAvailability availability(const TranslationLanguage& source,
                                               const TranslationLanguage& target) const override;
    bool isUsable() const override;
    bool takesUnknownSource() const override { return takesUnknownSource_; }
    translation::TranslationEngine translationEngine() const override { return engine_; }
    QCoro::Task<QString> translate(QString text, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop) override;
    QCoro::Task<std::vector<translation::BatchResponse>>
    translateBatch(std::vector<translation::BatchRequest> requests, TranslationLanguage source,
                   TranslationLanguage target, std::stop_token stop) override;

private:
    QCoro::Task<void> wait(size_t call, const QString& text, std::stop_token stop);

    Responder responder_;
    translation::PairAvailability defaultAvailability_ = translation::PairAvailability::installed;
    QHash<QString, translation::PairAvailability> availability_;
    bool takesUnknownSource_ = false;
    translation::TranslationEngine engine_ = translation::TranslationEngine::pairPackage;
    std::function<std::chrono::milliseconds(int, const QString&)> delay_;
    std::function<std::optional<translation::TranslationError>(const QString&)> failure_;
    bool batchReversed_ = false;
    QSet<QString> batchDropped_;
    std::vector<translation::BatchResponse> batchExtra_;
    std::vector<Call> calls_;
    int active_ = 0;
    int maxActive_ = 0;
};

} // namespace kr::test
