/*
 * Looks up a few interface texts in the message table of each shipped language. The English text
 * is itself the key, and a lookup that finds nothing returns the key unchanged.
 */
#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <gtest/gtest.h>

using namespace kr;

// The tables of the texts this module writes (export, legal documents, default
// titles) come with it, for every shipped language.
TEST(MessageTables, TheDocumentsTablesComeWithTheModule) {
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        const MessageTable table(code);
        for (const QString& key :
             {QStringLiteral("Couldn't save the export"), QStringLiteral("Third-Party Notices"),
              QStringLiteral("Session · %1")}) {
            if (code == u"en")
                EXPECT_EQ(table.lookup(key), key);
            else
                EXPECT_TRUE(table.isLoaded()) << code.toStdString();
        }
        if (code != u"en") {
            // Since a missing entry also comes back as the key, a loaded table is not enough: the
            // text has to differ from the key to count as translated.
            EXPECT_NE(table.lookup(QStringLiteral("Couldn't save the export")),
                      QStringLiteral("Couldn't save the export"))
                << code.toStdString();
        }
        EXPECT_EQ(table.lookup(QStringLiteral("No such message")),
                  QStringLiteral("No such message"));
    }
    const MessageTable unknown(QStringLiteral("sv"));
    EXPECT_FALSE(unknown.isLoaded());
    EXPECT_EQ(unknown.lookup(QStringLiteral("Session · %1")), QStringLiteral("Session · %1"));
}
