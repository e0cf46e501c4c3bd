/*
 * Checks the texts and measures the interface shows once its language is known. A MessageTable
 * made from a language code turns English keys into that language, and the name functions combine
 * it with an InterfaceLocale where a language has to be named. Percentages need the locale alone,
 * and the name column needs only its rows and the user's defaults. Unknown input is followed
 * through as well: it comes back as given or falls to a fixed choice.
 */
#include "KRCore/Messages.h"
#include "KRCore/UserDefaults.h"
#include "KRUI/DisplayNames.h"
#include "KRUI/NameColumn.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

// The interface's own tables (the documents' are tested in KRDocuments).
TEST(MessageTables, EveryShippedLanguageHasATableAndMissingKeysComeBackAsKeys) {
    // The loop follows the shipped list, so a newly shipped language is checked here without any
    // change to the test.
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        const MessageTable table(code);
        if (code == u"en") {
            EXPECT_EQ(table.lookup(QStringLiteral("Meeting")), QStringLiteral("Meeting"));
            continue;
        }
        EXPECT_TRUE(table.isLoaded()) << code.toStdString();
        EXPECT_NE(table.lookup(QStringLiteral("Auto-detect")), QStringLiteral("Auto-detect"))
            << code.toStdString();
        // A loaded table must also hand back a key it lacks, not just a table that failed to load.
        EXPECT_EQ(table.lookup(QStringLiteral("No such message")),
                  QStringLiteral("No such message"));
    }
    const MessageTable unknown(QStringLiteral("sv"));
    EXPECT_FALSE(unknown.isLoaded());
    EXPECT_EQ(unknown.lookup(QStringLiteral("Meeting")), QStringLiteral("Meeting"));
}

TEST(DisplayNames, RecordingTypesAndAudioSources) {
    const MessageTable de(QStringLiteral("de"));
    const MessageTable zh(QStringLiteral("zh-Hans"));
    const MessageTable en(QStringLiteral("en"));
    // The stored enum value picks the English key and the table passed in picks the language, so
    // the same call serves every interface language.
    EXPECT_EQ(name(RecordingType::meeting, de), QStringLiteral("Besprechung"));
    EXPECT_EQ(name(RecordingType::other, en), QStringLiteral("Other"));
    EXPECT_EQ(name(RecordingType::lecture, zh), QString::fromUtf16(u"\u8BB2\u5EA7"));
    EXPECT_EQ(audioSourceName(QStringLiteral("microphone"), de), QStringLiteral("Mikrofon"));
    EXPECT_EQ(audioSourceName(QStringLiteral("system"), en), QStringLiteral("System Audio"));
    // Any other stored value reads as system audio.
    EXPECT_EQ(audioSourceName(QStringLiteral("bogus"), de), QStringLiteral("Systemaudio"));
}

TEST(DisplayNames, TranslationLanguagesAreNamedByTheInterfaceLocale) {
    const MessageTable en(QStringLiteral("en"));
    const MessageTable ja(QStringLiteral("ja"));
    const InterfaceLocale english{QStringLiteral("en-US"), QLocale("en_US")};
    // Identifier and QLocale name different regions here; the case that uses this pair expects
    // only a German language name, which both agree on.
    const InterfaceLocale german{QStringLiteral("de-US"), QLocale("de_DE")};
    // Identifiers that no language matches, such as "xx" and "qq-Made-Up", are expected back
    // unchanged, capitals included.
    const struct {
        const char* identifier;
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
    EXPECT_TRUE(
        name(TranslationLanguage(QStringLiteral("zh-Hans")), en, english).startsWith(u"Chinese"));
}

TEST(DisplayNames, PercentFollowsTheLocale) {
    const InterfaceLocale english{QStringLiteral("en"), QLocale("en")};
    EXPECT_EQ(percentIn(0, english), QStringLiteral("0%"));
    EXPECT_EQ(percentIn(100, english), QStringLiteral("100%"));
    EXPECT_EQ(percentIn(42, english), QStringLiteral("42%"));
    // The fraction is dropped from the display: 42.4 reads as "42%".
    EXPECT_EQ(percentIn(42.4, english), QStringLiteral("42%"));
    const QString french = percentIn(42, {QStringLiteral("fr-FR"), QLocale("fr_FR")});
    EXPECT_TRUE(french.startsWith(u"42"));
    EXPECT_TRUE(french.endsWith(u'%'));
    // A plain space would let a line break part the number from its sign.
    EXPECT_FALSE(french.contains(u' ')) << "French puts a no-break space before the sign";
    EXPECT_GT(french.size(), 3);
}

TEST(NameColumn, WidestRowScaledByTheSidebarSize) {
    UserDefaults defaults; // in memory
    // No rows need no width, so an empty sidebar gives 0 rather than a minimum.
    EXPECT_EQ(NameColumn::needed({}, defaults), 0);
    EXPECT_EQ(NameColumn::needed({{QString(), 26}}, defaults), 26);
    defaults.set(QStringLiteral("NSTableViewDefaultSizeMode"), 3);
    EXPECT_EQ(NameColumn::needed({{QString(), 26}}, defaults), 30);
    // Text width depends on the fonts of the machine, so the two sizes are compared with each
    // other and not with fixed numbers.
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
    defaults.set(QStringLiteral("NSTableViewDefaultSizeMode"), QStringLiteral("3"));
    EXPECT_EQ(NameColumn::needed({{QString(), 13}}, defaults), 15);
}
