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

struct LanguagePairStatuses {
    // The status an availability answer gives.
    static LanguagePairStatus of(translation::PairAvailability availability);
    // The sheet's note for a status, a pair and the outcome of the pair's last
    // download request; none while checking.
    static std::optional<QString> note(LanguagePairStatus status, const TranslationLanguage& source,
                                       const TranslationLanguage& target,
                                       const std::optional<InstallOutcome>& download);
    // "English → German", in the interface language.
    static QString pairName(const TranslationLanguage& source, const TranslationLanguage& target);
    // The command that adds a package by hand.
    static QString installCommand(const QString& package);
};

} // namespace kr::ui
