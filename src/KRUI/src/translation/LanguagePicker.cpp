/*
 * Fills a combo box once with the supported languages, showing each name and keeping its
 * identifier as item data, and uses that identifier to translate between rows and languages in
 * both directions.
 */
#include "translation/LanguagePicker.h"

#include "KRUI/DisplayNames.h"

namespace kr::ui {

LanguagePicker::LanguagePicker(int maximumWidth, QWidget* parent) : QComboBox(parent) {
    for (const TranslationLanguage& language : TranslationLanguage::supported())
        addItem(name(language), language.identifier());
    setMaximumWidth(maximumWidth);
    // Bases the width on eight characters instead of the longest language name.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    // Qt sends activated only for the user's own choice, not for setCurrentIndex, which is what
    // keeps setLanguage silent.
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit picked(TranslationLanguage(itemData(index).toString())); });
}

TranslationLanguage LanguagePicker::language() const {
    return TranslationLanguage(currentData().toString());
}

void LanguagePicker::setLanguage(const TranslationLanguage& language) {
    const int index = findData(language.identifier());
    // A language missing from the list gives index -1 and leaves the selection alone; passing -1
    // on would blank the box.
    if (index >= 0 && index != currentIndex())
        setCurrentIndex(index);
}

} // namespace kr::ui
