#pragma once

#include "KRTranslation/TranslationBackend.h"
#include "KRTranslation/TranslationModel.h"
#include "KRTranslation/TranslationService.h"
#include "KRTranslation/TranslationTexts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kr::translation {

// Keeps one translation model translated by the translation service. Each time
// the model's revision changes it asks for the pending text, opens a pass,
// translates the text (paragraph by paragraph in one batch when the model
// offers paragraphs) and hands the answer back with the pass's token.
//
// At most one pass runs per model: changes that arrive meanwhile are looked at
// when it ends, and a pass that a reset or a new pass token made stale is
// stopped. Every pass it opens ends in an answer, a failure or an abandonment,
// so the model never stays "translating" with nothing running.
//
// An unsupported pair is a failure the user sees (nothing is written as its
// translation); text already in the target language, or without words, stands
// as its own translation. When the service's pairs change (a pair installed
// while the application runs), the text still waiting is offered again.
class TranslationDriver : public QObject {
    Q_OBJECT

public:
    TranslationDriver(TranslationModel* model, std::shared_ptr<TranslationService> service,
                      TranslationTexts texts = {}, QObject* parent = nullptr);
    ~TranslationDriver() override;

    TranslationModel* model() const { return model_; }

    // An inactive driver starts no pass and stops the one running.
    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isPassRunning() const { return running_.has_value(); }
    int passesStarted() const { return passesStarted_; }

    // The answers of a batch put back in paragraph order: answers whose
    // identifier is missing, not a decimal number or out of range are ignored, a
    // later answer for a position replaces an earlier one, and a paragraph
    // without an answer comes back empty.
    static QStringList placeResponses(const std::vector<BatchResponse>& responses, qsizetype count);

signals:
    // A pass ended (with an answer, a failure or stopped).
    void passEnded();

private:
    // Offers again what waits, as after a change of the model.
    void retry();
    struct Running {
        // Spelled out: Clang cannot use default member initializers of a
        // nested class before its enclosing class is complete, which the
        // optional below needs.
        Running() : token(0) {}
        int token;
        std::stop_source stop;
    };

    void scheduleCheck();
    void reconfigure();
    static QCoro::Task<void> runPass(QPointer<TranslationDriver> self,
                                     QPointer<TranslationModel> model,
                                     std::shared_ptr<TranslationService> service,
                                     TranslationTexts texts, QString chunk, QStringList paragraphs,
                                     TranslationLanguage source, TranslationLanguage target,
                                     int token, std::stop_token stop);
    void passDidEnd();

    QPointer<TranslationModel> model_;
    std::shared_ptr<TranslationService> service_;
    int pairsListener_ = -1;
    TranslationTexts texts_;
    bool active_ = true;
    bool checkScheduled_ = false;
    bool dirty_ = true;
    std::optional<Running> running_;
    int passesStarted_ = 0;
};

} // namespace kr::translation
