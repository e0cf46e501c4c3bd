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
    // The choices for a source language: automatic, then the supported list.
    static const std::vector<TranslationLanguage>& sourceOptions();
    // True for an identifier of the supported list (exactly as spelled there).
    bool isSupported() const;
    // Maps a code from elsewhere (a recognizer's answer, a stored identifier, a
    // code with a region) onto the supported list; automatic when nothing fits.
    // Chinese written in Traditional characters (script Hant, or a region of
    // Taiwan, Hong Kong or Macao without a script) maps to "zh-Hant"; a bare
    // language subtag matches only a supported language with that same subtag.
    static TranslationLanguage matching(const std::optional<QString>& code);
    // The supported language closest to the default locale's language ("en" when
    // nothing is close). Read anew on every call.
    static TranslationLanguage systemDefault();

    // A translation into this language as it is stored: Traditional characters
    // become Simplified ones for "zh-Hans"; every other text stays as it is.
    QString normalizingScript(const QString& text) const;

    // The English name used in prompts ("Simplified Chinese", "Portuguese
    // (Brazil)", otherwise the English name of the identifier or its language).
    QString promptName() const;

    friend bool operator==(const TranslationLanguage&, const TranslationLanguage&) = default;

private:
    QString identifier_;
};

size_t qHash(const TranslationLanguage& l, size_t seed = 0);

} // namespace kr
