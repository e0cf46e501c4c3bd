#include "KRInference/TranslationLanguage.h"

#include <QHash>
#include <QLocale>

namespace kr {

const std::vector<TranslationLanguage>& TranslationLanguage::supported() {
    static const std::vector<TranslationLanguage> list = [] {
        std::vector<TranslationLanguage> out;
        for (const char* id :
             {"ar", "zh-Hans", "zh-Hant", "nl",    "en", "fr", "de", "hi", "id", "it",
              "ja", "ko",      "pl",      "pt-BR", "ru", "es", "th", "tr", "uk", "vi"})
            out.emplace_back(QString::fromLatin1(id));
        return out;
    }();
    return list;
}

TranslationLanguage TranslationLanguage::matching(const std::optional<QString>& code) {
    if (!code || code->isEmpty())
        return automatic();
    const QString c = code->toLower();
    const auto& list = supported();
    for (const auto& l : list) {
        if (l.identifier().toLower() == c)
            return l;
    }
    for (const auto& l : list) {
        if (l.identifier().toLower().startsWith(c + u'-'))
            return l;
    }
    const QStringList pieces = c.split(u'-', Qt::SkipEmptyParts);
    const QString base = pieces.isEmpty() ? c : pieces.first();
    for (const auto& l : list) {
        if (l.identifier().toLower().startsWith(base))
            return l;
    }
    return automatic();
}

QString TranslationLanguage::promptName() const {
    if (identifier_ == u"zh-Hans")
        return QStringLiteral("Simplified Chinese");
    if (identifier_ == u"zh-Hant")
        return QStringLiteral("Traditional Chinese");
    if (identifier_ == u"pt-BR")
        return QStringLiteral("Portuguese (Brazil)");
    // Names in English whatever the user's locale: prompts are English texts.
    auto englishName = [](const QString& code) -> QString {
        const QLocale::Language lang = QLocale::codeToLanguage(code);
        if (lang == QLocale::AnyLanguage || lang == QLocale::C)
            return {};
        return QLocale::languageToString(lang);
    };
    QString name = englishName(identifier_);
    if (name.isEmpty())
        name = englishName(identifier_.section(u'-', 0, 0));
    return name.isEmpty() ? identifier_ : name;
}

size_t qHash(const TranslationLanguage& l, size_t seed) {
    return ::qHash(l.identifier(), seed);
}

} // namespace kr
