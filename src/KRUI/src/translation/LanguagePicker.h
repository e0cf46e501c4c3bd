#pragma once

#include "KRInference/TranslationLanguage.h"

#include <QComboBox>

namespace kr::ui {

// A choice among the supported translation languages, in their list order, each
// named in the interface language; automatic detection is not offered.
class LanguagePicker : public QComboBox {
    Q_OBJECT

public:
    explicit LanguagePicker(int maximumWidth, QWidget* parent = nullptr);

    TranslationLanguage language() const;
    // Shows a language without announcing it as picked.
    void setLanguage(const TranslationLanguage& language);

signals:
    // The user picked a language.
    void picked(const TranslationLanguage& language);
};

} // namespace kr::ui
