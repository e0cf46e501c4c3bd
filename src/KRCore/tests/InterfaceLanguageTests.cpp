/*
 * Checks two table-driven choices: which shipped interface code a user's ordered language list
 * leads to, and which locale results when that code meets the user's own locale. The first yields
 * a code such as zh-Hans; the second takes such a code and adds the user's region.
 */
#include "KRCore/InterfaceLanguage.h"

#include <gtest/gtest.h>

using namespace kr;

TEST(InterfaceLanguage, CodeFromTheUsersLanguages) {
    // For Chinese a script that is spelled out wins, so zh-Hans-TW gives zh-Hans. Without one the
    // region decides: TW and HK give zh-Hant, CN gives zh-Hans, and a bare zh gives zh-Hans too.
    // Encoding and modifier suffixes, as in de_DE.UTF-8@euro, do not matter.
    const struct {
        QStringList uiLanguages;
        const char* code;
    } cases[] = {
        {{QStringLiteral("en")}, "en"},
        {{QStringLiteral("en_US")}, "en"},
        {{QStringLiteral("de_DE")}, "de"},
        {{QStringLiteral("zh_CN")}, "zh-Hans"},
        {{QStringLiteral("zh")}, "zh-Hans"},
        {{QStringLiteral("zh_TW")}, "zh-Hant"},
        {{QStringLiteral("zh_HK")}, "zh-Hant"},
        {{QStringLiteral("zh-Hans-TW")}, "zh-Hans"},
        {{QStringLiteral("pt_BR")}, "pt-BR"},
        {{QStringLiteral("pt_PT")}, "pt-BR"},
        {{QStringLiteral("ja-JP")}, "ja"},
        {{QStringLiteral("ko_KR")}, "ko"},
        {{QStringLiteral("fr_CA")}, "fr"},
        {{QStringLiteral("es_MX")}, "es"},
        {{QStringLiteral("de_DE.UTF-8@euro")}, "de"},
        // Unsupported languages are passed over for the next preference.
        {{QStringLiteral("sv_SE")}, "en"},
        {{QStringLiteral("sv_SE"), QStringLiteral("fr_FR"), QStringLiteral("de")}, "fr"},
        {{QStringLiteral("C")}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) {
        // The list is tried in order: with sv_SE, fr_FR, de the Swedish entry is passed over and
        // fr wins, though de would match as well. When nothing matches, or the list is empty, the
        // code is en.
        const QString code = InterfaceLanguage::codeFor(c.uiLanguages);
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.uiLanguages.join(u',').toStdString();
        EXPECT_TRUE(InterfaceLanguage::shippedCodes().contains(code));
    }
    // code() without arguments depends on the machine the tests run on, so only its membership in
    // the shipped codes can be checked.
    EXPECT_TRUE(InterfaceLanguage::shippedCodes().contains(InterfaceLanguage::code()));
}

TEST(InterfaceLanguage, LocaleIsTheUsersOwnOnlyWhenLanguageAndScriptAgree) {
    // When language or script differs, the interface code is joined with the user's region: de
    // with en_US gives de-US, and zh-Hans with zh_TW gives zh-Hans-TW. The C locale brings no
    // region, so en stays en.
    const struct {
        const char* code;
        const char* current;
        const char* identifier;
        QLocale::Language language;
        QLocale::Script script;
    } cases[] = {
        {"de", "de_AT", "de-AT", QLocale::German, QLocale::LatinScript},
        {"de", "en_US", "de-US", QLocale::German, QLocale::LatinScript},
        {"zh-Hans", "zh_CN", "zh-Hans-CN", QLocale::Chinese, QLocale::SimplifiedHanScript},
        {"zh-Hans", "zh_TW", "zh-Hans-TW", QLocale::Chinese, QLocale::SimplifiedHanScript},
        {"zh-Hant", "zh_CN", "zh-Hant-CN", QLocale::Chinese, QLocale::TraditionalHanScript},
        // Only language and script are compared: a Portuguese user keeps their own.
        {"pt-BR", "pt_PT", "pt-PT", QLocale::Portuguese, QLocale::LatinScript},
        {"en", "C", "en", QLocale::English, QLocale::LatinScript},
    };
    for (const auto& c : cases) {
        const InterfaceLocale l =
            InterfaceLanguage::localeFor(QString::fromLatin1(c.code), QLocale(c.current));
        EXPECT_EQ(l.identifier, QString::fromLatin1(c.identifier)) << c.code << " " << c.current;
        EXPECT_EQ(l.qlocale.language(), c.language) << c.code << " " << c.current;
        EXPECT_EQ(l.qlocale.script(), c.script) << c.code << " " << c.current;
    }
    // The user's own locale keeps its region and formats.
    EXPECT_EQ(InterfaceLanguage::localeFor(QStringLiteral("de"), QLocale("de_AT")).qlocale,
              QLocale("de_AT"));
}
