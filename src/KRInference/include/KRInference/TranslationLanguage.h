#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kr {

// A language the system translates between, or automatic detection (the empty
// identifier). The briefing writer states its output language with it, so the
// value and its matching rules live here, below the translation module that
// builds on them.
class TranslationLanguage {
public:
    TranslationLanguage() = default;
    explicit TranslationLanguage(QString identifier) : identifier_(std::move(identifier)) {}

    const QString& identifier() const { return identifier_; }
    const QString& id() const { return identifier_; }
    bool isAuto() const { return identifier_.isEmpty(); }

    static TranslationLanguage automatic() { return {}; }
    // The 20 supported languages, ordered by English name; lookups that can match
    // several take the first in this order.
    static const std::vector<TranslationLanguage>& supported();
    // Maps a code from elsewhere (a recognizer's answer, a stored identifier, a
    // code with a region) onto the supported list; automatic when nothing fits.
    static TranslationLanguage matching(const std::optional<QString>& code);

    // The English name used in prompts ("Simplified Chinese", "Portuguese
    // (Brazil)", otherwise the English name of the identifier or its language).
    QString promptName() const;

    friend bool operator==(const TranslationLanguage&, const TranslationLanguage&) = default;

private:
    QString identifier_;
};

size_t qHash(const TranslationLanguage& l, size_t seed = 0);

} // namespace kr
