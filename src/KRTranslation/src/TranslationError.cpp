/*
 * Gives a translation failure its two texts: description() returns a sentence for people, what() a
 * fixed identifier for each code. Both switch over the same codes, so a new code needs a case in
 * each.
 */
#include "KRTranslation/TranslationError.h"

namespace kr::translation {

QString TranslationError::description() const {
    switch (code_) {
    case Code::unsupportedLanguagePairing:
        return QStringLiteral("The languages can't be translated on this computer.");
    case Code::nothingToTranslate:
        return QStringLiteral("There is nothing to translate.");
    case Code::programFailed:
        // QT_TRANSLATE_NOOP only marks the sentence for Qt's translation tools under the given
        // context. Nothing is looked up here, and the English text is returned.
        return QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "The translation program couldn't run."));
    case Code::timedOut:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "The translation program didn't answer in time."));
    case Code::modelFailed:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "The language model couldn't translate the text."));
    case Code::emptyAnswer:
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "The translation came back empty."));
    }
    // Reached only if code_ holds none of the listed values.
    return {};
}

// String literals last for the whole program, so the pointer stays valid after the error object is
// gone, and nothing here can throw.
const char* TranslationError::what() const noexcept {
    switch (code_) {
    case Code::unsupportedLanguagePairing:
        return "unsupportedLanguagePairing";
    case Code::nothingToTranslate:
        return "nothingToTranslate";
    case Code::programFailed:
        return "programFailed";
    case Code::timedOut:
        return "timedOut";
    case Code::modelFailed:
        return "modelFailed";
    case Code::emptyAnswer:
        return "emptyAnswer";
    }
    return "translationError";
}

} // namespace kr::translation
