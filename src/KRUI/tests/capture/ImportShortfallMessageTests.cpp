/*
 * Pins the sentence shown when an import stops before the file's end, comparing whole strings so
 * that rounding, the choice between the two wordings and the order of the numbers are checked
 * together.
 */
#include "capture/ImportShortfallMessage.h"

#include <gtest/gtest.h>
#include <limits>

using kr::MessageTable;
using kr::ui::importShortfallMessage;

TEST(ImportShortfallMessage, SaysHowMuchOfHowMuchWasImported) {
    const MessageTable en(QStringLiteral("en"));
    struct Case {
        const char* name;
        double imported;
        std::optional<double> expected;
        const char* text;
    };
    // The imported seconds are rounded down: 27.995 gives 27. The expected 30.006 gives 30, yet
    // 60.4 beside 60.2 gives 61, as "60 s of 60 s" would not read as a shortfall. An imported
    // length that is not a number counts as 0, and an infinite expected length gets the wording
    // without a length.
    const Case cases[] = {
        {"cut-off WAV", 6.0, 61.0, "The file ended early: 6 s of 61 s imported."},
        {"imported rounds down", 27.995, 30.006, "The file ended early: 27 s of 30 s imported."},
        {"never shown as whole", 60.97, 61.0, "The file ended early: 60 s of 61 s imported."},
        {"expected rounds up to one more", 60.2, 60.4,
         "The file ended early: 60 s of 61 s imported."},
        {"no length to compare with", 20.4, std::nullopt, "The file ended early: 20 s imported."},
        {"nothing came through", 0.0, 12.0, "The file ended early: 0 s of 12 s imported."},
        {"not a number", std::numeric_limits<double>::quiet_NaN(),
         std::numeric_limits<double>::infinity(), "The file ended early: 0 s imported."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(importShortfallMessage(c.imported, c.expected, en), QString::fromUtf8(c.text))
            << c.name;
}

TEST(ImportShortfallMessage, IsTranslatedWithItsNumbers) {
    struct Case {
        const char* language;
        const char* withLength;
        const char* withoutLength;
    };
    // Japanese names the full length before the imported one, so mixed-up placeholders would show
    // here as 6 and 61 exchanged.
    const Case cases[] = {
        {"de", "Die Datei endete vorzeitig: 6 s von 61 s importiert.",
         "Die Datei endete vorzeitig: 6 s importiert."},
        {"ja", "ファイルが途中で終わっています。61 秒のうち 6 秒を読み込みました。",
         "ファイルが途中で終わっています。6 秒を読み込みました。"},
        {"zh-Hant", "檔案提前結束：已匯入 6 秒，共 61 秒。", "檔案提前結束：已匯入 6 秒。"},
    };
    for (const auto& c : cases) {
        const MessageTable table(QString::fromLatin1(c.language));
        EXPECT_EQ(importShortfallMessage(6.2, 61.0, table), QString::fromUtf8(c.withLength))
            << c.language;
        EXPECT_EQ(importShortfallMessage(6.2, std::nullopt, table),
                  QString::fromUtf8(c.withoutLength))
            << c.language;
    }
    // Every shipped language has both texts.
    for (const char* code : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        const MessageTable table(QString::fromLatin1(code));
        // A text equal to its English key counts as untranslated.
        EXPECT_NE(table.lookup(QStringLiteral("The file ended early: %1 s of %2 s imported.")),
                  QStringLiteral("The file ended early: %1 s of %2 s imported."))
            << code;
        EXPECT_NE(table.lookup(QStringLiteral("The file ended early: %1 s imported.")),
                  QStringLiteral("The file ended early: %1 s imported."))
            << code;
    }
}
