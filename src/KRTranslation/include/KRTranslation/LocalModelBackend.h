#pragma once

#include "KRInference/InferenceEngine.h"
#include "KRTranslation/TranslationBackend.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

namespace kr::translation {

// Translation with the local language model, for every pair of supported
// languages and for text whose language is unknown. It runs on an engine of its
// own (not the one the briefing coordinator hands out in turns), with half the
// processor's threads and greedy decoding; the model is loaded by the first
// request and unloaded after a minute without one. Text goes to the model in
// numbered groups of lines with their Markdown markers kept.
class LocalModelBackend final : public QObject, public TranslationBackend {
    Q_OBJECT

public:
    LocalModelBackend(std::shared_ptr<InferenceEngine> engine,
                      std::chrono::milliseconds idleUnload = std::chrono::minutes(1),
                      QObject* parent = nullptr);
    ~LocalModelBackend() override;

    // Whether the folder holds a model the engine can load.
    static bool holdsModel(const std::filesystem::path& folder);
    static std::shared_ptr<LocalModelBackend> forModelFolder(const std::filesystem::path& folder);

    const std::shared_ptr<InferenceEngine>& engine() const { return engine_; }

    PairAvailability availability(const TranslationLanguage& source,
                                  const TranslationLanguage& target) const override;
    bool isUsable() const override { return true; }
    bool takesUnknownSource() const override { return true; }
    TranslationEngine translationEngine() const override {
        return TranslationEngine::languageModel;
    }
    QCoro::Task<QString> translate(QString text, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop) override;

    // Requests running now.
    int activeCount() const { return active_; }

private:
    std::shared_ptr<InferenceEngine> engine_;
    QTimer idle_;
    int active_ = 0;
};

} // namespace kr::translation
