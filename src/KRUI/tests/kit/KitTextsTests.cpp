// The kit's own texts have a translation in every shipped language.
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <gtest/gtest.h>

using namespace kr;

TEST(KitTexts, AreTranslatedInEveryShippedLanguage) {
    // Each key doubles as the English text, so the English table must hand it back unchanged.
    const QStringList keys = {
        QStringLiteral("%1 imported"),
        QStringLiteral("Input level"),
        QStringLiteral("%1 percent, peak %2 percent"),
        QStringLiteral("Not listening"),
        QStringLiteral("Microphone access needed"),
        QStringLiteral("No input device"),
        QStringLiteral("Input unavailable"),
    };
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        const MessageTable table(code);
        for (const QString& key : keys) {
            const QString text = table.lookup(key);
            if (code == u"en") {
                EXPECT_EQ(text, key);
                continue;
            }
            // Outside English, getting the key itself back counts as a missing translation. The
            // placeholder check below works both ways: "%1 imported" has to keep its %1, and its
            // translation may not bring in a %2 that the key does not have.
            EXPECT_NE(text, key) << code.toStdString() << ": " << key.toStdString();
            // Placeholders survive translation.
            for (const QString& mark : {QStringLiteral("%1"), QStringLiteral("%2")})
                EXPECT_EQ(text.contains(mark), key.contains(mark))
                    << code.toStdString() << ": " << key.toStdString();
        }
    }
}
