#include "KRCore/TextServices.h"

#include <gtest/gtest.h>

namespace t = kr::text;

TEST(TextServices, CountsAndCutsUserPerceivedCharacters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // one cluster, many code units
    const QString flag = QString::fromUtf8("🇫🇷");
    const QString decomposed = QString::fromUtf8("e\u0301");
    const QString s = family + flag + decomposed + "x";
    EXPECT_EQ(t::graphemeCount(s), 4);
    EXPECT_EQ(t::graphemePrefix(s, 2), family + flag);
    EXPECT_EQ(t::graphemeSuffix(s, 2), decomposed + "x");
    EXPECT_EQ(t::graphemeDropFirst(s, 3), QStringLiteral("x"));
    EXPECT_EQ(t::graphemePrefix(s, 99), s);
    EXPECT_EQ(t::graphemeCount(QString()), 0);
    EXPECT_EQ(t::graphemes(QStringLiteral("ab")), (QStringList{"a", "b"}));
}

TEST(TextServices, TrimsUnicodeWhitespaceAndNewlines) {
    EXPECT_EQ(t::trimmed(QString::fromUtf8("\u3000\n\t hello world \u00A0\r\n\u2028")),
              QStringLiteral("hello world"));
    EXPECT_EQ(t::trimmed(QStringLiteral(" \n ")), QString());
}

TEST(TextServices, TrimsOnlyWhatTheRuleDrops) {
    const auto spaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    EXPECT_EQ(t::trimmedWhere(QString::fromUtf8("\t \u00A0a b\u00A0 \t"), spaceOrTab),
              QString::fromUtf8("\u00A0a b\u00A0"));
    EXPECT_EQ(t::trimmedWhere(QStringLiteral("\n a \n"), spaceOrTab), QStringLiteral("\n a \n"));
    EXPECT_EQ(t::trimmedWhere(QStringLiteral(" \t "), spaceOrTab), QString());
    EXPECT_EQ(t::trimmedWhere(QString(), spaceOrTab), QString());
}

TEST(TextServices, CanonicalEquivalenceAndFolding) {
    EXPECT_TRUE(
        t::canonicallyEqual(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")));
    EXPECT_FALSE(t::canonicallyEqual(QStringLiteral("cafe"), QString::fromUtf8("caf\u00e9")));
    struct Case {
        const char* a;
        const char* b;
    } same[] = {
        {"Résumé", "resume"},
        {"ＡＢＣ１２", "abc12"}, // full-width letters and digits
        {"STRASSE", "strasse"},
        {"Ünïcödé", "UNICODE"},
    };
    for (const auto& c : same)
        EXPECT_EQ(t::folded(QString::fromUtf8(c.a)), t::folded(QString::fromUtf8(c.b))) << c.a;
    EXPECT_NE(t::folded(QStringLiteral("abc")), t::folded(QStringLiteral("abd")));
    EXPECT_EQ(t::lowercased(QStringLiteral("İSTANBUL")).left(1),
              QString::fromUtf8("i\u0307").left(1));
}

TEST(TextServices, HantToHansAndCharacterClasses) {
    EXPECT_EQ(t::hantToHans(QString::fromUtf8("會議記錄")), QString::fromUtf8("会议记录"));
    EXPECT_EQ(t::hantToHans(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_TRUE(t::isIdeographic(U'会'));
    EXPECT_FALSE(t::isIdeographic(U'か'));
    EXPECT_FALSE(t::isIdeographic(U'a'));
    EXPECT_TRUE(t::isLetter(U'é'));
    EXPECT_TRUE(t::isNumber(U'٣'));
    EXPECT_TRUE(t::isPunctuation(U'。'));
}
