// Every text of the library pane has an entry in each shipped language.
#include "../StringTableEntries.h"
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <gtest/gtest.h>

using namespace kr;

// Walks a fixed list of English texts through the string table of each shipped language but
// English, then looks up one counted text in German to see that its wording suits the number.
TEST(LibraryPaneTexts, EveryTextIsTranslatedInEveryShippedLanguage) {
    // Each key is the English wording itself, with its %n and dash, so a text reworded or added
    // elsewhere is covered only once this list has it too.
    const QStringList keys{
        QStringLiteral("Library"),
        QStringLiteral("No Sessions"),
        QStringLiteral("Recordings appear here once you save them."),
        QStringLiteral("Rename"),
        QStringLiteral("Delete"),
        QStringLiteral("Title"),
        QStringLiteral("Player"),
        QStringLiteral("Select a session"),
        QStringLiteral("This session has no recording to play"),
        QStringLiteral("Hide the player"),
        QStringLiteral("Show the player"),
        QStringLiteral("Move this session to Recently Deleted"),
        QStringLiteral("Move the %n selected sessions to Recently Deleted"),
        QStringLiteral("Re-translate the whole transcript with the on-device language model "
                       "\u2014 more accurate, and takes a few minutes"),
        QStringLiteral("Re-translate the briefing with the on-device language model \u2014 more "
                       "accurate with figures and formatting, and takes up to a minute"),
    };
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        // English is skipped because the keys already are its wording.
        if (code == QLatin1String("en"))
            continue;
        // EXPECT lets the loop go on after a miss, so one run names each missing pair of language
        // and key.
        for (const QString& key : keys)
            EXPECT_TRUE(kr::test::hasStringTableEntry(code, key))
                << code.toStdString() << ": " << key.toStdString();
    }
    // The counted help takes the form for the number.
    const MessageTable german(QStringLiteral("de"));
    // The count 3 goes into the lookup, and a %n left in the result becomes "3" before the
    // comparison.
    EXPECT_EQ(
        german.lookup(QStringLiteral("Move the %n selected sessions to Recently Deleted"), 3)
            .replace(QStringLiteral("%n"), QStringLiteral("3")),
        QStringLiteral("Die 3 ausgewählten Sitzungen nach „Zuletzt gelöscht“ verschieben"));
}
