#pragma once

#include "KRInference/TranslationLanguage.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stop_token>
#include <vector>

namespace kr::translation {

// Whether a directed language pair can be translated here: now, after a pair
// package is installed, or not at all.
enum class PairAvailability { installed, supported, unsupported };

// What translates a pair here: an installed language-pair package (Apertium)
// or the local language model, which ships with the application and takes
// every pair without a download.
enum class TranslationEngine { pairPackage, languageModel };

// One text of a batch, tagged so that its answer can be found again.
struct BatchRequest {
    QString sourceText;
    QString clientIdentifier;
};

// The answer to one request of a batch. Answers may come in any order, and an
// answer may lack its identifier; the caller matches them up.
struct BatchResponse {
    std::optional<QString> clientIdentifier;
    QString targetText;
};

// One way of translating text on this computer. The translation service picks a
// backend per pair; it hands a backend only supported languages (and an
// automatic source only to a backend that takes an unknown source). Calls run on
// the GUI thread's event loop and end with the answer or a TranslationError; a
// stop request ends them with CancellationError.
class TranslationBackend {
public:
    virtual ~TranslationBackend() = default;

    // For a pair of two different supported languages.
    virtual PairAvailability availability(const TranslationLanguage& source,
                                          const TranslationLanguage& target) const = 0;
    // Whether some pair can be translated now.
    virtual bool isUsable() const = 0;
    // Whether it translates text whose language is not known.
    virtual bool takesUnknownSource() const { return false; }
    virtual TranslationEngine translationEngine() const = 0;

    virtual QCoro::Task<QString> translate(QString text, TranslationLanguage source,
                                           TranslationLanguage target, std::stop_token stop) = 0;
    // By default the requests one after another, answers in request order.
    virtual QCoro::Task<std::vector<BatchResponse>>
    translateBatch(std::vector<BatchRequest> requests, TranslationLanguage source,
                   TranslationLanguage target, std::stop_token stop);
};

} // namespace kr::translation
