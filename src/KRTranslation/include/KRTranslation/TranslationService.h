#pragma once

#include "KRTranslation/TranslationBackend.h"

#include <QCoroTask>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace kr::translation {

// Translation on this computer, routed per directed language pair: the first
// backend that has the pair installed translates it (an Apertium pair before the
// local language model). A text in automatic mode is first given a language by
// the dominant-language recognizer; when that fails, a backend that takes an
// unknown source (the local model) translates it. Otherwise the pair is
// unsupported and the request fails; the source text is never handed back as
// its own translation, except when it is already in the target language or
// holds nothing to translate.
//
// Only languages of the supported list ever reach a backend. Answers come back
// trimmed of outer white space. Lives on the GUI thread.
class TranslationService {
public:
    using Detector = std::function<std::optional<QString>(const QString&)>;

    // Backends in order of preference. Without a detector the dominant-language
    // recognizer is used.
    explicit TranslationService(std::vector<std::shared_ptr<TranslationBackend>> backends,
                                Detector detector = {});

    // The service of this computer: the installed Apertium pairs and, when the
    // folder holds a model, the local language model as its own engine.
    static std::shared_ptr<TranslationService>
    standard(const std::optional<std::filesystem::path>& insightModelFolder);

    const std::vector<std::shared_ptr<TranslationBackend>>& backends() const { return backends_; }

    // Installed when a backend translates the pair now; supported when a
    // package would add it; unsupported otherwise and for one language on both
    // sides. An automatic source counts as installed when some backend takes an
    // unknown source.
    PairAvailability availability(const TranslationLanguage& source,
                                  const TranslationLanguage& target) const;
    // What translates the pair now, as availability() finds it installed;
    // none when nothing does.
    std::optional<TranslationEngine> engineFor(const TranslationLanguage& source,
                                               const TranslationLanguage& target) const;
    // Whether any pair can be translated now.
    bool isUsable() const;

    QCoro::Task<QString> translate(QString text, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop = {});
    // Answers tagged with their request's identifier, in any order; an answer
    // may be empty or missing, and the caller matches them up.
    QCoro::Task<std::vector<BatchResponse>> translateBatch(std::vector<BatchRequest> requests,
                                                           TranslationLanguage source,
                                                           TranslationLanguage target,
                                                           std::stop_token stop = {});

    // The pairs offered may have changed: a pair was installed or removed
    // while the application runs. Availability and routing always look at
    // what is installed now; this tells the listeners (the translation
    // drivers), which offer again what an unsupported pair had stopped.
    void notifyPairsChanged();
    using PairsListener = std::function<void()>;
    // The handle removes the listener again.
    int addPairsListener(PairsListener listener);
    void removePairsListener(int handle);

private:
    struct Route {
        std::shared_ptr<TranslationBackend> backend; // none: the text is in the target already
        TranslationLanguage source;
    };
    Route route(const QString& text, const TranslationLanguage& source,
                const TranslationLanguage& target) const;
    // The backend that has the pair installed (for an automatic source, the
    // one that takes an unknown source, else one with some pair into the
    // target), or none; with the best availability found.
    std::pair<std::shared_ptr<TranslationBackend>, PairAvailability>
    installedFor(const TranslationLanguage& source, const TranslationLanguage& target) const;

    std::vector<std::shared_ptr<TranslationBackend>> backends_;
    Detector detector_;
    std::vector<std::pair<int, PairsListener>> pairsListeners_;
    int nextPairsListener_ = 0;
};

} // namespace kr::translation
