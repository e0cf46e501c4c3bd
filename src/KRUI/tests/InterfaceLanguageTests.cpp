/*
 * Checks how the interface picks its language and what it then shows in it. The tests go from the
 * user's language list to a shipped code, from that code and the user's locale to an
 * InterfaceLocale, and from a code to a MessageTable. Names and percentages are then asked for
 * with such a table, such a locale or both. The last test stands apart and measures the sidebar's
 * name column under different size settings.
 */
#include "KRCore/UserDefaults.h"
#include "KRUI/DisplayNames.h"
#include "KRUI/InterfaceLanguage.h"
#include "KRUI/Messages.h"
#include "KRUI/NameColumn.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

TEST(InterfaceLanguage, CodeFromTheUsersLanguages) {
    // An explicit script outranks the region: zh_TW names no script and its region leads to
    // zh-Hant, while zh-Hans-TW stays zh-Hans. Underscore and hyphen are both accepted, and an
    // encoding or modifier suffix is ignored.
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
        const QString code = InterfaceLanguage::codeFor(c.uiLanguages);
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.uiLanguages.join(u',').toStdString();
        // The answer must also be a code that ships, since the message tables are chosen by it.
        EXPECT_TRUE(InterfaceLanguage::shippedCodes().contains(code));
    }
    // code() takes no language list, so only its membership is checked here, not which code it
    // gives.
    EXPECT_TRUE(InterfaceLanguage::shippedCodes().contains(InterfaceLanguage::code()));
}

TEST(InterfaceLanguage, LocaleIsTheUsersOwnOnlyWhenLanguageAndScriptAgree) {
    // When the two languages or scripts differ, the identifier joins the interface's language with
    // the user's region: "de" under en_US gives "de-US". "C" has no region to lend, so "en" stays
    // bare.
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
        // Language and script are checked on the QLocale itself, because a correct identifier
        // alone would not show that the formats follow the interface's language.
        EXPECT_EQ(l.qlocale.language(), c.language) << c.code << " " << c.current;
        EXPECT_EQ(l.qlocale.script(), c.script) << c.code << " " << c.current;
    }
    // The user's own locale keeps its region and formats.
    EXPECT_EQ(InterfaceLanguage::localeFor(QStringLiteral("de"), QLocale("de_AT")).qlocale,
              QLocale("de_AT"));
}

TEST(MessageTables, EveryShippedLanguageHasATableAndMissingKeysComeBackAsKeys) {
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        const MessageTable table(code);
        // The English texts are themselves the keys, so the inequality check below would fail for
        // English; the loop leaves before reaching it.
        if (code == u"en") {
            EXPECT_EQ(table.lookup(QStringLiteral("Meeting")), QStringLiteral("Meeting"));
            continue;
        }
        EXPECT_TRUE(table.isLoaded()) << code.toStdString();
        // A missing entry comes back as its key, so a text that differs from the key proves that
        // the table really holds a translation.
        EXPECT_NE(table.lookup(QStringLiteral("Auto-detect")), QStringLiteral("Auto-detect"))
            << code.toStdString();
        EXPECT_EQ(table.lookup(QStringLiteral("No such message")),
                  QStringLiteral("No such message"));
    }
    // Swedish is not shipped. Its table still answers, with the key, so a caller gets readable
    // English rather than an empty text.
    const MessageTable unknown(QStringLiteral("sv"));
    EXPECT_FALSE(unknown.isLoaded());
    EXPECT_EQ(unknown.lookup(QStringLiteral("Meeting")), QStringLiteral("Meeting"));
}

TEST(DisplayNames, RecordingTypesAndAudioSources) {
    const MessageTable de(QStringLiteral("de"));
    const MessageTable zh(QStringLiteral("zh-Hans"));
    const MessageTable en(QStringLiteral("en"));
    EXPECT_EQ(name(RecordingType::meeting, de), QStringLiteral("Besprechung"));
    EXPECT_EQ(name(RecordingType::other, en), QStringLiteral("Other"));
    // The expected text is written in escapes, so the comparison does not depend on how this
    // source file is encoded.
    EXPECT_EQ(name(RecordingType::lecture, zh), QString::fromUtf16(u"\u8BB2\u5EA7"));
    EXPECT_EQ(audioSourceName(QStringLiteral("microphone"), de), QStringLiteral("Mikrofon"));
    EXPECT_EQ(audioSourceName(QStringLiteral("system"), en), QStringLiteral("System Audio"));
    // Any other stored value reads as system audio.
    EXPECT_EQ(audioSourceName(QStringLiteral("bogus"), de), QStringLiteral("Systemaudio"));
}

TEST(DisplayNames, TranslationLanguagesAreNamedByTheInterfaceLocale) {
    // Table and locale are mixed on purpose in the cases. The empty identifier with the Japanese
    // table and the English locale gives Japanese, so "Auto-detect" comes from the table; "fr"
    // with the English table and the German locale gives a German word, so language names come
    // from the locale.
    const MessageTable en(QStringLiteral("en"));
    const MessageTable ja(QStringLiteral("ja"));
    const InterfaceLocale english{QStringLiteral("en-US"), QLocale("en_US")};
    const InterfaceLocale german{QStringLiteral("de-US"), QLocale("de_DE")};
    const struct {
        const char* identifier;
        // The cases refer to the tables and locales declared above without copying them, so those
        // must outlive the array.
        const MessageTable& table;
        const InterfaceLocale& locale;
        QString expected;
    } cases[] = {
        {"", en, english, QStringLiteral("Auto-detect")},
        {"", ja, english, QString::fromUtf16(u"\u81EA\u52D5\u691C\u51FA")},
        {"de", en, english, QStringLiteral("German")},
        {"fr", en, german, QString::fromUtf16(u"Franz\u00F6sisch")},
        {"pt-BR", en, english, QStringLiteral("Portuguese (Brazil)")},
        {"xx", en, english, QStringLiteral("xx")},
        {"qq-Made-Up", en, english, QStringLiteral("qq-Made-Up")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(TranslationLanguage(QString::fromLatin1(c.identifier)), c.table, c.locale),
                  c.expected)
            << c.identifier;
    }
    // Only the start is compared, which leaves open how the script is worded after the language.
    EXPECT_TRUE(
        name(TranslationLanguage(QStringLiteral("zh-Hans")), en, english).startsWith(u"Chinese"));
}

TEST(DisplayNames, PercentFollowsTheLocale) {
    const InterfaceLocale english{QStringLiteral("en"), QLocale("en")};
    // The value is already in percent, not a fraction: 100 gives "100%", not "10000%".
    EXPECT_EQ(percentIn(0, english), QStringLiteral("0%"));
    EXPECT_EQ(percentIn(100, english), QStringLiteral("100%"));
    EXPECT_EQ(percentIn(42, english), QStringLiteral("42%"));
    EXPECT_EQ(percentIn(42.4, english), QStringLiteral("42%"));
    const QString french = percentIn(42, {QStringLiteral("fr-FR"), QLocale("fr_FR")});
    EXPECT_TRUE(french.startsWith(u"42"));
    EXPECT_TRUE(french.endsWith(u'%'));
    EXPECT_FALSE(french.contains(u' ')) << "French puts a no-break space before the sign";
    // "42%" alone would be three characters, so a longer text proves that something stands between
    // number and sign; the check above rules out a plain space.
    EXPECT_GT(french.size(), 3);
}

TEST(NameColumn, WidestRowScaledByTheSidebarSize) {
    // One set of defaults serves the whole test, so each width below depends on the size mode set
    // last before it.
    UserDefaults defaults; // in memory
    EXPECT_EQ(NameColumn::needed({}, defaults), 0);
    // An empty name adds no text width, so the result shows the row's second value alone. The same
    // 26 becomes 30 in mode 3 and 22 in mode 1.
    EXPECT_EQ(NameColumn::needed({{QString(), 26}}, defaults), 26);
    defaults.set(QStringLiteral("NSTableViewDefaultSizeMode"), 3);
    EXPECT_EQ(NameColumn::needed({{QString(), 26}}, defaults), 30);
    const double large = NameColumn::needed({{QStringLiteral("Recently Deleted"), 0}}, defaults);
    defaults.set(QStringLiteral("NSTableViewDefaultSizeMode"), 1);
    EXPECT_EQ(NameColumn::needed({{QString(), 26}}, defaults), 22);
    const double small = NameColumn::needed({{QStringLiteral("Recently Deleted"), 0}}, defaults);
    EXPECT_GT(large, small);
    EXPECT_GT(small, 0);
    // The widest row decides, rounded up to a whole point.
    const double both = NameColumn::needed(
        {{QStringLiteral("Library"), 0}, {QStringLiteral("Recently Deleted"), 0.5}}, defaults);
    EXPECT_EQ(both, std::ceil(both));
    EXPECT_GE(both, small);
    // The mode may also be stored as text. Mode 3 turns 26 into 30, so 13 becomes 13 × 30 / 26 =
    // 15; if the text were ignored, 13 would stay 13.
    defaults.set(QStringLiteral("NSTableViewDefaultSizeMode"), QStringLiteral("3"));
    EXPECT_EQ(NameColumn::needed({{QString(), 13}}, defaults), 15);
}
