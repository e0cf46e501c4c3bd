/*
 * Builds the messages shown when a translation or a refine pass fails. Each starts as an English
 * key, which localize turns into the shown language before the placeholders are filled. The
 * constructor sets defaults that return the key unchanged and use a language's promptName, so the
 * messages work in English without further setup.
 */
#include "KRTranslation/TranslationTexts.h"

#include <QStringList>

namespace kr::translation {

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction; the lookup happens when a message is
// built. The adjacent literals form one key, so an edit to either part makes a new key that needs
// its own translation.
const char* const failedKey = QT_TRANSLATE_NOOP(
    "KestrelRoom", "Couldn't translate. The language pair may need to be downloaded: "
                   "choose Manage Languages… in Settings ▸ Transcription. (%1)");
const char* const unsupportedKey =
    QT_TRANSLATE_NOOP("KestrelRoom", "%1 → %2 can't be translated on this computer. To add the "
                                     "pair, choose Manage Languages… in Settings ▸ Transcription.");
const char* const transcriptRefineKey = QT_TRANSLATE_NOOP(
    "KestrelRoom", "Couldn't refine the translation. Choose Refine to try again.");
const char* const briefingRefineKey = QT_TRANSLATE_NOOP(
    "KestrelRoom", "Couldn't refine the briefing's translation. Choose Refine to try again.");
const char* const autoDetectKey = QT_TRANSLATE_NOOP("KestrelRoom", "Auto-detect");

} // namespace

TranslationTexts::TranslationTexts()
    : localize([](const QString& key) { return key; }),
      languageName([](const TranslationLanguage& language) {
          return language.isAuto() ? QString::fromUtf8(autoDetectKey) : language.promptName();
      }) {}

QString TranslationTexts::passFailed(const TranslationError& error) const {
    // An unsupported pair has its own sentence with both language names. The two-argument arg
    // fills both places in one pass, so a name containing "%2" would not be filled in again.
    if (error.code() == TranslationError::Code::unsupportedLanguagePairing)
        return localize(QString::fromUtf8(unsupportedKey))
            .arg(languageName(error.source()), languageName(error.target()));
    // The error's description is a key as well and is localized on its own before it goes into the
    // sentence.
    return localize(QString::fromUtf8(failedKey)).arg(localize(error.description()));
}

QString TranslationTexts::transcriptRefineFailed() const {
    return localize(QString::fromUtf8(transcriptRefineKey));
}

QString TranslationTexts::briefingRefineFailed() const {
    return localize(QString::fromUtf8(briefingRefineKey));
}

QStringList TranslationTexts::keys() {
    QStringList out{QString::fromUtf8(failedKey), QString::fromUtf8(unsupportedKey),
                    QString::fromUtf8(transcriptRefineKey), QString::fromUtf8(briefingRefineKey)};
    // Descriptions come from the errors themselves, so the list follows any change in their
    // wording. The one for an unsupported pairing is not needed, as passFailed does not show it.
    for (auto code : {TranslationError::Code::programFailed, TranslationError::Code::timedOut,
                      TranslationError::Code::modelFailed, TranslationError::Code::emptyAnswer})
        out << TranslationError(code).description();
    return out;
}

} // namespace kr::translation
