#pragma once

#include "KRInference/TranslationLanguage.h"

#include <QString>
#include <exception>

namespace kr::translation {

// Why a translation request failed.
class TranslationError : public std::exception {
public:
    enum class Code {
        // No backend of this computer translates the pair (or the language of
        // the text could not be told and nothing translates without knowing it).
        unsupportedLanguagePairing,
        // The text holds nothing to translate (white space, punctuation).
        nothingToTranslate,
        // The translation program could not be started, or stopped.
        programFailed,
        // The translation program did not answer in time.
        timedOut,
        // The language model failed while translating.
        modelFailed,
        // The answer for a text with words was empty.
        emptyAnswer,
    };

    explicit TranslationError(Code code, TranslationLanguage source = {},
                              TranslationLanguage target = {})
        : code_(code), source_(std::move(source)), target_(std::move(target)) {}

    static TranslationError unsupportedPairing(TranslationLanguage source,
                                               TranslationLanguage target) {
        return TranslationError(Code::unsupportedLanguagePairing, std::move(source),
                                std::move(target));
    }

    Code code() const noexcept { return code_; }
    // The pair of an unsupported pairing.
    const TranslationLanguage& source() const { return source_; }
    const TranslationLanguage& target() const { return target_; }

    // An English sentence that says what went wrong; the key of its localized form.
    QString description() const;
    const char* what() const noexcept override;

private:
    Code code_;
    TranslationLanguage source_;
    TranslationLanguage target_;
};

} // namespace kr::translation
