/*
 * Looks up the same few texts in the message table of each listed language and compares them with
 * the wording expected there, so that a missing or altered translation is reported under its
 * language code.
 */
#include "KRCore/Messages.h"

#include <gtest/gtest.h>

using kr::MessageTable;

// Every interface language has the text views' own table, and counted
// messages fill their numbers in the order the language needs.
TEST(TextViewsTranslations, EveryLanguageHasTheAreasTexts) {
    struct Case {
        const char* code;
        const char* noMatches;
        const char* secondOfThree;
    } cases[] = {
        {"de", "Keine Treffer", "2 von 3"},
        {"es", "Sin coincidencias", "2 de 3"},
        {"fr", "Aucun résultat", "2 sur 3"},
        {"ja", "一致なし", "2 / 3"},
        {"ko", "일치 항목 없음", "2/3"},
        {"pt-BR", "Nenhum resultado", "2 de 3"},
        {"zh-Hans", "无匹配项", "第 2 个，共 3 个"},
        {"zh-Hant", "沒有相符項目", "第 2 個，共 3 個"},
    };
    for (const Case& c : cases) {
        const MessageTable table(QString::fromLatin1(c.code));
        EXPECT_EQ(table.lookup(QStringLiteral("No matches")), QString::fromUtf8(c.noMatches))
            << c.code;
        // Both numbers go into one arg call, which places them by the number of each mark, so a
        // translation may reorder them.
        EXPECT_EQ((table.lookup(QStringLiteral("%1 of %2")))
                      .arg(QStringLiteral("2"), QStringLiteral("3")),
                  QString::fromUtf8(c.secondOfThree))
            << c.code;
        // Any wording that differs from the English passes here.
        EXPECT_NE(table.lookup(QStringLiteral("Thinking…")), QStringLiteral("Thinking…")) << c.code;
    }
}
