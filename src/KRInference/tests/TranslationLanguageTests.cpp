#include "KRInference/TranslationLanguage.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kr;

namespace {

// Sets the default locale for one test and puts the previous one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : previous_(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~DefaultLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

QStringList identifiers(const std::vector<TranslationLanguage>& list) {
    QStringList out;
    for (const auto& l : list)
        out << l.identifier();
    return out;
}

} // namespace

TEST(TranslationLanguage, ListsInTheirFixedOrder) {
    const QStringList supported = identifiers(TranslationLanguage::supported());
    EXPECT_EQ(supported.join(u','),
              QStringLiteral("ar,zh-Hans,zh-Hant,nl,en,fr,de,hi,id,it,ja,ko,pl,pt-BR,ru,es,th,tr,"
                             "uk,vi"));
    const QStringList sources = identifiers(TranslationLanguage::sourceOptions());
    ASSERT_EQ(sources.size(), 21);
    EXPECT_EQ(sources.first(), QString());
    EXPECT_EQ(sources.mid(1), supported);
}

TEST(TranslationLanguage, IdentityIsTheExactIdentifier) {
    EXPECT_NE(TranslationLanguage(QStringLiteral("en")), TranslationLanguage(QStringLiteral("EN")));
    EXPECT_EQ(TranslationLanguage(QStringLiteral("en")), TranslationLanguage(QStringLiteral("en")));
    EXPECT_TRUE(TranslationLanguage::automatic().isAuto());
    EXPECT_TRUE(TranslationLanguage(QStringLiteral("pt-BR")).isSupported());
    EXPECT_FALSE(TranslationLanguage(QStringLiteral("pt-br")).isSupported());
    EXPECT_FALSE(TranslationLanguage::automatic().isSupported());
}

TEST(TranslationLanguageMatching, Table) {
    const struct {
        std::optional<QString> code;
        const char* expected;
    } cases[] = {
        {std::nullopt, ""},
        {QString(), ""},
        {QStringLiteral("xx"), ""},
        {QStringLiteral("EN"), "en"},
        {QStringLiteral("en"), "en"},
        {QStringLiteral("en-US"), "en"},
        {QStringLiteral("en-gb"), "en"},
        {QStringLiteral("ZH-HANT"), "zh-Hant"},
        {QStringLiteral("zh"), "zh-Hans"},
        {QStringLiteral("zh-CN"), "zh-Hans"},
        {QStringLiteral("zh-SG"), "zh-Hans"},
        {QStringLiteral("pt"), "pt-BR"},
        {QStringLiteral("pt-PT"), "pt-BR"},
        {QStringLiteral("nb-NO"), ""},
        // Traditional Chinese by script or by region is not shown as Simplified.
        {QStringLiteral("zh-TW"), "zh-Hant"},
        {QStringLiteral("zh-HK"), "zh-Hant"},
        {QStringLiteral("zh-MO"), "zh-Hant"},
        {QStringLiteral("zh-Hant-TW"), "zh-Hant"},
        {QStringLiteral("zh-Hant-CN"), "zh-Hant"},
        // An explicit script wins over the region.
        {QStringLiteral("zh-Hans-HK"), "zh-Hans"},
        // A fragment of a language subtag names no language.
        {QStringLiteral("t"), ""},
        {QStringLiteral("i"), ""},
        {QStringLiteral("z"), ""},
        {QStringLiteral("zh-"), "zh-Hans"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranslationLanguage::matching(c.code).identifier(),
                  QString::fromLatin1(c.expected))
            << c.code.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(TranslationLanguage, SystemDefaultFollowsTheLocaleLanguage) {
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::German, QLocale::Germany), "de"},
        {QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China), "zh-Hans"},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), "zh-Hant"},
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "pt-BR"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "en"},
        {QLocale::c(), "en"},
    };
    for (const auto& c : cases) {
        DefaultLocale scoped(c.locale);
        EXPECT_EQ(TranslationLanguage::systemDefault().identifier(),
                  QString::fromLatin1(c.expected))
            << c.locale.name().toStdString();
    }
}

TEST(TranslationLanguage, OnlySimplifiedChineseNormalizesItsScript) {
    const QString traditional = QStringLiteral("說話的時候");
    const QString simplified = QStringLiteral("说话的时候");
    EXPECT_EQ(TranslationLanguage(QStringLiteral("zh-Hans")).normalizingScript(traditional),
              simplified);
    EXPECT_EQ(TranslationLanguage(QStringLiteral("zh-Hans")).normalizingScript(simplified),
              simplified);
    EXPECT_EQ(TranslationLanguage(QStringLiteral("zh-Hans")).normalizingScript(QString()),
              QString());
    EXPECT_EQ(TranslationLanguage(QStringLiteral("zh-Hant")).normalizingScript(traditional),
              traditional);
    EXPECT_EQ(TranslationLanguage(QStringLiteral("ja")).normalizingScript(traditional),
              traditional);
}
