// The player's own texts have a translation in every shipped language.
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kr;

// The English text is itself the key, so a lookup that gives the key back counts as a missing
// translation.
TEST(PlayerTexts, AreTranslatedInEveryShippedLanguage) {
    // These have to match the message keys letter for letter. A new player text is checked only
    // once it is added here.
    const QStringList keys = {
        QStringLiteral("Recording unavailable"),
        QStringLiteral("Position"),
        QStringLiteral("Back 15 seconds"),
        QStringLiteral("Forward 15 seconds"),
        QStringLiteral("Play"),
        QStringLiteral("Pause"),
        QStringLiteral("Playback speed"),
        QStringLiteral("Output"),
        QStringLiteral("Choose where the recording plays"),
        QStringLiteral("System default"),
    };
    // Words these languages write as English does.
    const QSet<QString> same = {QStringLiteral("de:Pause"), QStringLiteral("fr:Pause")};
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        const MessageTable table(code);
        for (const QString& key : keys) {
            const QString text = table.lookup(key);
            // The words excepted above are expected to equal the English, not merely allowed to.
            // If the German word for "Pause" were changed, its entry in the set would have to go.
            if (code == u"en" || same.contains(code + QLatin1Char(':') + key))
                EXPECT_EQ(text, key) << code.toStdString();
            else
                EXPECT_NE(text, key) << code.toStdString() << ": " << key.toStdString();
        }
    }
}
