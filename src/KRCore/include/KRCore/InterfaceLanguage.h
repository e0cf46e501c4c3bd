#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace kr {

// The locale of the interface language. QLocale cannot hold every language and
// region pair (German with the United States region becomes German with
// Germany), so the exact BCP 47 identifier travels with the closest QLocale;
// formats that must honour the pair use the identifier.
struct InterfaceLocale {
    QString identifier; // "de-US", "zh-Hans-TW", "en"
    QLocale qlocale;

    friend bool operator==(const InterfaceLocale& a, const InterfaceLocale& b) {
        return a.identifier == b.identifier;
    }
};

// The one language every user-facing text and every written document follows,
// fixed once per process: a change of the user's languages takes effect at the
// next launch.
class InterfaceLanguage {
public:
    // One of "en", "zh-Hans", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt-BR".
    static QString code();
    static const InterfaceLocale& locale();

    // The codes of the shipped string tables, English first.
    static const QStringList& shippedCodes();
    // The first of the user's UI languages (most preferred first, in any of the
    // "zh_CN", "zh-Hant-TW", "pt-BR" spellings) that a shipped table serves;
    // "en" when none does.
    static QString codeFor(const QStringList& uiLanguages);
    // The user's own locale when it has the interface language's language and
    // script; otherwise the interface language with the user's region.
    static InterfaceLocale localeFor(const QString& code, const QLocale& current);
};

} // namespace kr
