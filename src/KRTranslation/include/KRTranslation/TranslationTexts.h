#pragma once

#include "KRInference/TranslationLanguage.h"
#include "KRTranslation/TranslationError.h"

#include <QString>
#include <functional>

namespace kr::translation {

// The user-facing texts that translation passes write into a model's error.
// Their keys are the English texts; the interface hands in its string-table
// lookup and its display names for languages, so this module needs neither.
struct TranslationTexts {
    TranslationTexts();

    // A key's text in the interface language (English: the key itself).
    std::function<QString(const QString& key)> localize;
    // A language's name in the interface language.
    std::function<QString(const TranslationLanguage&)> languageName;

    // The model's message for a failed system-translation pass.
    QString passFailed(const TranslationError& error) const;
    QString transcriptRefineFailed() const;
    QString briefingRefineFailed() const;

    // Every key these texts look up, for the string tables.
    static QStringList keys();
};

} // namespace kr::translation
