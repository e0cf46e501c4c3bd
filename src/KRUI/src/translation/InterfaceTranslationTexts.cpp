/*
 * Fills in both look-ups as functions, so each text is looked up when a pass asks for it, not
 * beforehand.
 */
#include "translation/InterfaceTranslationTexts.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"

namespace kr::ui {

translation::TranslationTexts interfaceTranslationTexts() {
    translation::TranslationTexts texts;
    texts.localize = [](const QString& key) { return message(key); };
    texts.languageName = [](const TranslationLanguage& language) { return name(language); };
    return texts;
}

} // namespace kr::ui
