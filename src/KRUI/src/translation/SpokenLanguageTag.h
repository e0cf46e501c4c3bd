#pragma once

#include "translation/CapsuleLabel.h"

#include <QString>

namespace kr::ui {

// The language heard in a recording, as a small outlined capsule beside a
// transcript's title. It is named in the language of the process's own locale
// (not the interface language), by its language alone: "zh-Hans" shows the
// name of Chinese.
class SpokenLanguageTag : public CapsuleLabel {
    Q_OBJECT

public:
    explicit SpokenLanguageTag(const QString& code = {}, QWidget* parent = nullptr);

    const QString& code() const { return code_; }
    void setCode(const QString& code);

    // The name of the code's language in the process's locale; the code itself
    // when that locale has no name for it.
    static QString name(const QString& code);
    // The same in a given locale ("de", "en-US").
    static QString name(const QString& code, const QString& localeIdentifier);

private:
    QString code_;
};

} // namespace kr::ui
