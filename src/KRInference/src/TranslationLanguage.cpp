/*
 * Holds the list of supported languages and maps language codes and the system locale onto it.
 * Lookups go from exact to loose, so a regional code still finds its language, and Chinese is
 * settled by script or region before any loose match. Unmatched codes become automatic, while the
 * system default falls back to English. The lists are built once and never change, so pointers and
 * references into them stay valid.
 */
#include "KRInference/TranslationLanguage.h"

#include "KRCore/TextServices.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace kr {

// The order matters to the loose lookups, which take the first hit: zh-Hans stands before zh-Hant,
// so a bare "zh" resolves to Simplified.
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

const std::vector<TranslationLanguage>& TranslationLanguage::sourceOptions() {
    static const std::vector<TranslationLanguage> list = [] {
        std::vector<TranslationLanguage> out{automatic()};
        // The automatic choice comes first, followed by the supported languages in their own
        // order.
        out.insert(out.end(), supported().begin(), supported().end());
        return out;
    }();
    return list;
}

bool TranslationLanguage::isSupported() const {
    const auto& list = supported();
    return std::find(list.begin(), list.end(), *this) != list.end();
}

namespace {

// Compares exactly, including case, so callers pass identifiers spelled as in the list. Returns
// null when there is no match.
const TranslationLanguage* findSupported(const QString& identifier) {
    for (const auto& l : TranslationLanguage::supported())
        if (l.identifier() == identifier)
            return &l;
    return nullptr;
}

// Whether the subtags after the language ask for Traditional characters: the
// script Hant, or, without a script, a region that writes them.
bool asksForTraditionalChinese(const QStringList& subtags) {
    // Expects lowercase subtags and skips the language at index 0. The first four-letter subtag
    // decides alone, so "zh-hans-tw" is not Traditional although its region would be; "zh-hk" has
    // no script and is decided by region.
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        const QString& tag = subtags[i];
        if (tag.size() == 4)
            return tag == u"hant";
    }
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        const QString& tag = subtags[i];
        if (tag == u"tw" || tag == u"hk" || tag == u"mo")
            return true;
    }
    return false;
}

} // namespace

// Tries the exact code, then Chinese by script or region, then a longer identifier that begins
// with the code, then the language subtag alone. So "PT-br" matches exactly, "pt" reaches pt-BR by
// prefix, and "en-GB" reaches en by its language.
TranslationLanguage TranslationLanguage::matching(const std::optional<QString>& code) {
    if (!code || code->isEmpty())
        return automatic();
    const QString c = code->toLower();
    const auto& list = supported();
    for (const auto& l : list) {
        if (l.identifier().toLower() == c)
            return l;
    }
    const QStringList pieces = c.split(u'-', Qt::SkipEmptyParts);
    // A code made only of hyphens leaves no pieces; it then serves as its own base, matches
    // nothing and ends as automatic.
    const QString base = pieces.isEmpty() ? c : pieces.first();
    // Must come before the loose matches, where "zh-tw" would reach zh-Hans by its language
    // subtag.
    if (base == u"zh" && asksForTraditionalChinese(pieces))
        return *findSupported(QStringLiteral("zh-Hant"));
    for (const auto& l : list) {
        if (l.identifier().toLower().startsWith(c + u'-'))
            return l;
    }
    // The language subtag must be the whole base: "t" is no language, not Thai.
    for (const auto& l : list) {
        if (l.identifier().section(u'-', 0, 0).toLower() == base)
            return l;
    }
    return automatic();
}

TranslationLanguage TranslationLanguage::systemDefault() {
    const QLocale locale;
    QString code;
    // A locale without a real language leaves the code empty, which then becomes English.
    if (locale.language() != QLocale::AnyLanguage && locale.language() != QLocale::C)
        code = QLocale::languageToCode(locale.language());
    if (code.isEmpty())
        code = QStringLiteral("en");
    if (code == u"zh") {
        // The script decides when it is known to be Traditional or Simplified; the territory
        // counts only otherwise.
        const bool traditional =
            locale.script() == QLocale::TraditionalChineseScript ||
            (locale.script() != QLocale::SimplifiedChineseScript &&
             (locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
              locale.territory() == QLocale::Macao));
        return *findSupported(traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans"));
    }
    if (const auto* exact = findSupported(code))
        return *exact;
    // Catches languages listed only with a region, such as "pt" for pt-BR. One that is not listed
    // at all, such as Swedish, ends as English.
    for (const auto& l : supported()) {
        if (l.identifier().startsWith(code + u'-'))
            return l;
    }
    return *findSupported(QStringLiteral("en"));
}

QString TranslationLanguage::normalizingScript(const QString& text) const {
    // Only Simplified Chinese output is converted; for other languages the text is returned as it
    // came.
    if (identifier_ != u"zh-Hans" || text.isEmpty())
        return text;
    return text::hantToHans(text);
}

// The three fixed names carry a script or region that a plain language name would lose.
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
    // Tries the whole identifier, then its language subtag, and finally uses the identifier
    // itself, so a prompt does not end up with a blank name.
    QString name = englishName(identifier_);
    if (name.isEmpty())
        name = englishName(identifier_.section(u'-', 0, 0));
    return name.isEmpty() ? identifier_ : name;
}

size_t qHash(const TranslationLanguage& l, size_t seed) {
    // Depends on the identifier alone, so languages with the same identifier share a hash, as
    // hashed containers require of equal keys.
    return ::qHash(l.identifier(), seed);
}

} // namespace kr
