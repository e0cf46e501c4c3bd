/*
 * Turns a language tag into a readable language name with ICU and shows it in a capsule. setCode()
 * keeps the raw code and displays its name; both name() overloads end in nameIn() and differ only
 * in the display locale.
 */
#include "translation/SpokenLanguageTag.h"

#include "KRCore/Messages.h"

#include <unicode/locid.h>

namespace kr::ui {

namespace {

// ICU and Qt both hold UTF-16, so the units are copied as they are, by length rather than up to a
// terminator.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

QString nameIn(const QString& code, const icu::Locale& display) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale parsed = icu::Locale::forLanguageTag(code.toStdString(), status);
    // Only the language part is kept, so "en-US" is looked up as "en"; when parsing fails or
    // yields no language, the code itself is used.
    QString language = U_SUCCESS(status) ? QString::fromLatin1(parsed.getLanguage()) : QString();
    if (language.isEmpty())
        language = code;
    icu::UnicodeString out;
    icu::Locale(language.toStdString().c_str()).getDisplayLanguage(display, out);
    const QString name = fromIcu(out);
    // ICU answers with the code itself when it has no name for it.
    if (name.isEmpty() || name == language)
        return code;
    return name;
}

} // namespace

SpokenLanguageTag::SpokenLanguageTag(const QString& code, QWidget* parent) : CapsuleLabel(parent) {
    setToolTip(KestrelRoom::tr("The language heard in the recording"));
    setCode(code);
}

void SpokenLanguageTag::setCode(const QString& code) {
    code_ = code;
    setText(name(code));
}

QString SpokenLanguageTag::name(const QString& code) {
    return nameIn(code, icu::Locale::getDefault());
}

QString SpokenLanguageTag::name(const QString& code, const QString& localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale display = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
    if (U_FAILURE(status))
        display = icu::Locale::getRoot();
    return nameIn(code, display);
}

} // namespace kr::ui
