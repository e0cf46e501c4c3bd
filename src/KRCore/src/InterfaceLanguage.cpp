/*
 * Chooses the interface language from the system's preferences and pairs it with a locale for the
 * user's region. codeFor and localeFor work purely on their arguments; code and locale apply them
 * to the system and keep the first result for the life of the process. A change of system language
 * therefore shows only after a restart.
 */
#include "KRCore/InterfaceLanguage.h"

namespace kr {

namespace {
// A QLocale's identifier with its region, which bcp47Name() leaves out when it
// is the language's default.
QString identifierOf(const QLocale& l) {
    QString id = QLocale::languageToCode(l.language());
    // Only Chinese needs its script spelled out to name the variant.
    if (l.language() == QLocale::Chinese)
        id += u'-' + QLocale::scriptToCode(l.script());
    if (l.territory() != QLocale::AnyTerritory)
        id += u'-' + QLocale::territoryToCode(l.territory());
    return id;
}
} // namespace

const QStringList& InterfaceLanguage::shippedCodes() {
    static const QStringList codes = {
        QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
        QStringLiteral("ja"), QStringLiteral("ko"),      QStringLiteral("de"),
        QStringLiteral("fr"), QStringLiteral("es"),      QStringLiteral("pt-BR")};
    return codes;
}

QString InterfaceLanguage::codeFor(const QStringList& uiLanguages) {
    // The first tag with a supported language wins, so {"nl", "fr"} gives "fr"; an unsupported or
    // unknown one falls through to the next, and English is the last resort.
    for (QString tag : uiLanguages) {
        // POSIX names may carry an encoding or modifier: "de_DE.UTF-8@euro".
        tag = tag.section(u'.', 0, 0).section(u'@', 0, 0).replace(u'_', u'-');
        if (tag.isEmpty())
            continue;
        const QLocale l(tag);
        switch (l.language()) {
        case QLocale::English:
            return QStringLiteral("en");
        // The script decides, not the region: "zh_TW.UTF-8" is cut to "zh-TW", whose script is
        // Traditional, and gives "zh-Hant".
        case QLocale::Chinese:
            return l.script() == QLocale::TraditionalHanScript ? QStringLiteral("zh-Hant")
                                                               : QStringLiteral("zh-Hans");
        case QLocale::Japanese:
            return QStringLiteral("ja");
        case QLocale::Korean:
            return QStringLiteral("ko");
        case QLocale::German:
            return QStringLiteral("de");
        case QLocale::French:
            return QStringLiteral("fr");
        case QLocale::Spanish:
            return QStringLiteral("es");
        // The one Portuguese table serves every Portuguese reader.
        case QLocale::Portuguese:
            return QStringLiteral("pt-BR");
        default:
            break;
        }
    }
    return QStringLiteral("en");
}

InterfaceLocale InterfaceLanguage::localeFor(const QString& code, const QLocale& current) {
    const QLocale language(code);
    // When the system already uses this language and script, its locale is kept whole: "de" under
    // de_AT gives "de-AT".
    if (current.language() == language.language() && current.script() == language.script())
        return {identifierOf(current), current};
    QString identifier = code;
    QLocale::Territory region = QLocale::AnyTerritory;
    // Otherwise the language comes from code and the region from the system, so "en" under nl_NL
    // gives "en-NL". The C locale names no real region, so it adds none.
    if (current.language() != QLocale::C && current.territory() != QLocale::AnyTerritory) {
        region = current.territory();
        identifier += u'-' + QLocale::territoryToCode(region);
    }
    return {identifier, QLocale(language.language(), language.script(), region)};
}

QString InterfaceLanguage::code() {
    static const QString value = codeFor(QLocale::system().uiLanguages());
    return value;
}

const InterfaceLocale& InterfaceLanguage::locale() {
    static const InterfaceLocale value = localeFor(code(), QLocale::system());
    return value;
}

} // namespace kr
