#pragma once

#include "KRInference/TranslationLanguage.h"
#include "KRTranslation/TranslationBackend.h"
#include "translation/PackageInstaller.h"

#include <QString>
#include <optional>

namespace kr::ui {

// Whether this computer translates a language pair, as the language sheet
// shows it.
enum class LanguagePairStatus { checking, downloaded, notDownloaded, unsupported };

// What the translation service answers for a pair: whether it is translated
// here, and, when it is, what translates it.
struct PairAnswer {
    translation::PairAvailability availability = translation::PairAvailability::unsupported;
    translation::TranslationEngine engine = translation::TranslationEngine::pairPackage;

    PairAnswer() = default;
    PairAnswer(translation::PairAvailability a,
               translation::TranslationEngine e = translation::TranslationEngine::pairPackage)
        : availability(a), engine(e) {}
    friend bool operator==(const PairAnswer&, const PairAnswer&) = default;
};

struct LanguagePairStatuses {
    // The status an availability answer gives.
    static LanguagePairStatus of(translation::PairAvailability availability);
    // The sheet's note for a status, a pair, what translates it once it is
    // downloaded, and the outcome of the pair's last download request; none
    // while checking. A pair the language model translates was never
    // downloaded, and the note says what translates it.
    static std::optional<QString> note(LanguagePairStatus status, const TranslationLanguage& source,
                                       const TranslationLanguage& target,
                                       translation::TranslationEngine engine,
                                       const std::optional<InstallOutcome>& download);
    // "English → German", in the interface language.
    static QString pairName(const TranslationLanguage& source, const TranslationLanguage& target);
    // The command that adds a package by hand.
    static QString installCommand(const QString& package);
};

} // namespace kr::ui
