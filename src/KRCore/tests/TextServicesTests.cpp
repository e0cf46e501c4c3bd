/*
 * Checks the text helpers that work on user-perceived characters, white space, folding, and
 * sentence and word boundaries. Most tests compare literal input with the expected output; the
 * grapheme test instead builds random strings and takes ICU's break iterator as the authority.
 * Boundary functions return ascending code unit offsets that include the start and the end of the
 * text, and the slices helper turns such a list back into pieces. Several tests make sure that
 * faster or simpler paths do not cut a character apart.
 */
#include "KRCore/TextServices.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <random>
#include <unicode/brkiter.h>

namespace t = kr::text;

TEST(TextServices, CountsAndCutsUserPerceivedCharacters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // one cluster, many code units
    const QString flag = QString::fromUtf8("🇫🇷");
    const QString decomposed = QString::fromUtf8("e\u0301");
    // Four characters in 15 code units: 8 for the family (three surrogate pairs and two joiners),
    // 4 for the flag, 2 for the e with its accent and 1 for the x. Counting units would give wrong
    // cuts in the checks below.
    const QString s = family + flag + decomposed + "x";
    EXPECT_EQ(t::graphemeCount(s), 4);
    EXPECT_EQ(t::graphemePrefix(s, 2), family + flag);
    EXPECT_EQ(t::graphemeSuffix(s, 2), decomposed + "x");
    EXPECT_EQ(t::graphemeDropFirst(s, 3), QStringLiteral("x"));
    // A count beyond the end returns the whole text.
    EXPECT_EQ(t::graphemePrefix(s, 99), s);
    EXPECT_EQ(t::graphemeCount(QString()), 0);
    EXPECT_EQ(t::graphemes(QStringLiteral("ab")), (QStringList{"a", "b"}));
}

TEST(TextServices, TrimsUnicodeWhitespaceAndNewlines) {
    EXPECT_EQ(t::trimmed(QString::fromUtf8("\u3000\n\t hello world \u00A0\r\n\u2028")),
              QStringLiteral("hello world"));
    // Text made up of white space alone trims to nothing, so the scans from both ends must not run
    // past each other.
    EXPECT_EQ(t::trimmed(QStringLiteral(" \n ")), QString());
    EXPECT_EQ(t::trimmed(QString()), QString());
    // Characters outside the Basic Multilingual Plane stay whole at either end.
    EXPECT_EQ(t::trimmed(QString::fromUtf8(" \U0001F44D x \U0001F44D\n")),
              QString::fromUtf8("\U0001F44D x \U0001F44D"));
    EXPECT_EQ(t::trimmed(QString::fromUtf8("\U0001F44D")), QString::fromUtf8("\U0001F44D"));
    // A lone surrogate is no white space and is kept as it is.
    const QString lone = QString(QChar(0xD83D)) + u' ';
    // The leading surrogate is followed by a space and not by its partner, so the two must not be
    // read as one pair, or the space would survive. The next check mirrors this at the front with
    // a trailing surrogate.
    EXPECT_EQ(t::trimmed(lone), QString(QChar(0xD83D)));
    EXPECT_EQ(t::trimmed(u' ' + QString(QChar(0xDC4D))), QString(QChar(0xDC4D)));
}

TEST(TextServices, TrimsOnlyWhatTheRuleDrops) {
    // The no-break space is white space to trimmed() but not to this rule, so trimming stops at it
    // on both ends and it stays in the result.
    const auto spaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    EXPECT_EQ(t::trimmedWhere(QString::fromUtf8("\t \u00A0a b\u00A0 \t"), spaceOrTab),
              QString::fromUtf8("\u00A0a b\u00A0"));
    // The line breaks at both ends stop the trimming at once, so the spaces behind them are kept
    // as well.
    EXPECT_EQ(t::trimmedWhere(QStringLiteral("\n a \n"), spaceOrTab), QStringLiteral("\n a \n"));
    EXPECT_EQ(t::trimmedWhere(QStringLiteral(" \t "), spaceOrTab), QString());
    EXPECT_EQ(t::trimmedWhere(QString(), spaceOrTab), QString());
}

TEST(TextServices, TellsLineBreaksFromHorizontalSpace) {
    // No character here is both a line break and horizontal space, and some are neither, such as
    // the zero-width space 0x200B. 0x0008 and 0x000E lie just outside the run from tab to carriage
    // return and catch a range that is one too wide.
    struct Case {
        char32_t c;
        bool lineBreak;
        bool horizontalSpace;
    } cases[] = {
        {U'\t', false, true},    {U'\n', true, false},   {U'\v', true, false},
        {U'\f', true, false},    {U'\r', true, false},   {U' ', false, true},
        {0x0085, true, false},   {0x00A0, false, true},  {0x2028, true, false},
        {0x2029, true, false},   {0x3000, false, true},  {0x200B, false, false},
        {0x0008, false, false},  {0x000E, false, false}, {U'a', false, false},
        {0x1F44D, false, false},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the code point as a hexadecimal number.
        EXPECT_EQ(t::isLineBreak(c.c), c.lineBreak) << std::hex << uint32_t(c.c);
        EXPECT_EQ(t::isHorizontalSpace(c.c), c.horizontalSpace) << std::hex << uint32_t(c.c);
    }
    // Only the ends are trimmed: the no-break space between a and b stays.
    EXPECT_EQ(t::trimmedHorizontally(QString::fromUtf8("\t\u3000 a\u00A0b \u00A0")),
              QString::fromUtf8("a\u00A0b"));
    EXPECT_EQ(t::trimmedHorizontally(QStringLiteral("\n a \r\n")), QStringLiteral("\n a \r\n"));
    EXPECT_EQ(t::trimmedHorizontally(QStringLiteral(" \t ")), QString());
}

TEST(TextServices, CanonicalEquivalenceAndFolding) {
    EXPECT_TRUE(
        t::canonicallyEqual(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")));
    // Canonical equality unites different spellings of the same accented letter but does not drop
    // the accent; only folding, tested below, does that.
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
    // Both sides are folded before they are compared, so the test fixes which texts match and not
    // what the folded form looks like.
    for (const auto& c : same)
        EXPECT_EQ(t::folded(QString::fromUtf8(c.a)), t::folded(QString::fromUtf8(c.b))) << c.a;
    EXPECT_NE(t::folded(QStringLiteral("abc")), t::folded(QStringLiteral("abd")));
    // Only the first code unit is compared, so the test leaves open whether a combining dot
    // follows the i.
    EXPECT_EQ(t::lowercased(QStringLiteral("İSTANBUL")).left(1),
              QString::fromUtf8("i\u0307").left(1));
}

TEST(TextServices, HantToHansAndCharacterClasses) {
    EXPECT_EQ(t::hantToHans(QString::fromUtf8("會議記錄")), QString::fromUtf8("会议记录"));
    EXPECT_EQ(t::hantToHans(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_TRUE(t::isIdeographic(U'会'));
    // Hiragana does not count as ideographic, although it is written alongside such characters.
    EXPECT_FALSE(t::isIdeographic(U'か'));
    EXPECT_FALSE(t::isIdeographic(U'a'));
    EXPECT_TRUE(t::isLetter(U'é'));
    EXPECT_TRUE(t::isNumber(U'٣'));
    EXPECT_TRUE(t::isPunctuation(U'。'));
}

// The boundaries found without the break iterator (plain text) must be the
// iterator's own, wherever plain and complex text meet.
TEST(TextServices, GraphemeBoundariesAgreeWithTheBreakIterator) {
    // Many pieces join with their neighbours once strung together: \r followed by \n becomes one
    // character, a lone regional indicator pairs with a following one, and the jamo 1100, 1161 and
    // 11A8 form a single syllable. Random order therefore produces clusters that cross the seams
    // between pieces.
    const QStringList pieces = {
        "a",       " ",      "\n",           "\r",     "\r\n",     "\t",     "é",
        "e\u0301", "\u0301", "中",           "。",     "ｶ",        "ﾞ",      "가",
        "\u1100",  "\u1161", "\u11A8",       "👍",      "👍🏽", "\u200D", "👨‍👩‍👧",
        "🇫🇷",      "🇩",      "\u0915\u094D", "\u0600", "\u00AD",   "\u0E33", "\u093F",
        "©",       "\uFE0F", "\u3099",       "x"};
    // A fixed seed repeats the same strings on each run, so a failure can be reproduced.
    std::mt19937 rng(11);
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the rules free of any language's own tailoring.
    std::unique_ptr<icu::BreakIterator> reference(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (int round = 0; round < 400; ++round) {
        QString s;
        // Lengths run from 0 to 39 pieces, ten rounds each; the empty string is among them.
        const int length = round % 40;
        for (int k = 0; k < length; ++k)
            s += pieces[pick(rng)];
        const icu::UnicodeString u(reinterpret_cast<const UChar*>(s.utf16()),
                                   static_cast<int32_t>(s.size()));
        // The iterator refers to `u` and does not copy it, so `u` has to stay alive and unchanged
        // until the loop below is done.
        reference->setText(u);
        // next() reports only the boundaries after the start, so 0 is put in by hand. For an empty
        // string it is the only one.
        std::vector<qsizetype> expected{0};
        for (int32_t p = reference->next(); p != icu::BreakIterator::DONE; p = reference->next())
            expected.push_back(p);
        ASSERT_EQ(t::graphemeBoundaries(s), expected) << s.toStdString();
        // Only a yes is checked: the boundaries must then be 0, 1, 2 and so on up to the size. A
        // no may also be given for text that would have qualified.
        if (t::eachUnitIsAGrapheme(s)) {
            std::vector<qsizetype> units(static_cast<size_t>(s.size()) + 1);
            std::iota(units.begin(), units.end(), qsizetype(0));
            ASSERT_EQ(expected, units) << s.toStdString();
        }
        // Runs up to and including the size, because the end of the text is a boundary as well.
        for (qsizetype at = 0; at <= s.size(); ++at)
            ASSERT_EQ(t::isGraphemeBoundary(s, at),
                      std::find(expected.begin(), expected.end(), at) != expected.end())
                << s.toStdString() << " at " << at;
    }
}

// Text that needs no segmenting: a wrong "yes" would let callers count code
// units as characters and cut clusters apart.
TEST(TextServices, TellsTextWhoseEveryUnitIsACharacter) {
    // The answer may err towards no. A lone carriage return and a single Hangul syllable are each
    // one unit and one character, yet they give false, since a line feed or a jamo after them
    // would join their cluster.
    struct Case {
        const char* name;
        const char* text;
        bool eachUnit;
    } cases[] = {
        {"empty", "", true},
        {"ASCII with tabs and line feeds", "One.\tTwo!\n\nThree?", true},
        {"precomposed accents", "r\u00E9sum\u00E9 \u00FC", true},
        {"CJK and full-width forms", "\u4F1A\u8BAE\u3002\uFF01\uFF76", true},
        {"a carriage return", "a\rb", false},
        {"CR LF", "a\r\nb", false},
        {"a combining mark", "e\u0301", false},
        {"outside the Basic Multilingual Plane", "\U0001F44D", false},
        {"a joiner", "a\u200Db", false},
        {"Hangul syllable", "\uAC00", false},
        {"Hangul jamo", "\u1100\u1161", false},
        {"a variation selector", "\u00A9\uFE0F", false},
        {"a spacing mark", "\u0915\u093F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t::eachUnitIsAGrapheme(QString::fromUtf8(c.text)), c.eachUnit) << c.name;
}

namespace {

// Cuts the text between neighbouring boundaries, so n boundaries give n - 1 pieces. A list holding
// only 0 gives none, which is why the loop starts at 1.
QStringList slices(const QString& s, const std::vector<qsizetype>& bounds) {
    QStringList out;
    for (size_t i = 1; i < bounds.size(); ++i)
        out << s.mid(bounds[i - 1], bounds[i] - bounds[i - 1]);
    return out;
}

} // namespace

// Each script's own full stops end a sentence; the spaces after the end stay
// with the sentence, and a decimal point or a full stop inside a word does not.
TEST(TextServices, SentencesEndAtTheFullStopsOfEveryScript) {
    struct Case {
        const char* name;
        QString text;
        QStringList sentences;
    };
    // The sentences of each case add up to the whole text again, so no space or line break may get
    // lost between them. In the Latin case the first cut comes after "euros. " and not after the
    // point in 3.5.
    const std::vector<Case> cases = {
        {"Latin", "It costs 3.5 euros. Really? Yes!", {"It costs 3.5 euros. ", "Really? ", "Yes!"}},
        {"Chinese", "项目进度正常。预算够吗？够！", {"项目进度正常。", "预算够吗？", "够！"}},
        {"Japanese full-width", "予定です．次へ｡", {"予定です．", "次へ｡"}},
        {"Devanagari", "बैठक शुरू हुई। काम पूरा हुआ॥", {"बैठक शुरू हुई। ", "काम पूरा हुआ॥"}},
        {"Arabic", "هل انتهى؟ نعم.", {"هل انتهى؟ ", "نعم."}},
        {"Urdu", "کام ختم ہوا۔ اچھا", {"کام ختم ہوا۔ ", "اچھا"}},
        {"Ethiopic", "ስብሰባ ተጀመረ። ጥሩ", {"ስብሰባ ተጀመረ። ", "ጥሩ"}},
        {"line break", "first\nsecond", {"first\n", "second"}},
        {"no end", "no full stop here", {"no full stop here"}},
    };
    for (const Case& c : cases) {
        const auto bounds = t::sentenceBoundaries(c.text);
        EXPECT_EQ(slices(c.text, bounds), c.sentences) << c.name;
        // A sentence end must also be the end of a character, so that cutting there splits no
        // cluster.
        for (const qsizetype at : bounds)
            EXPECT_TRUE(t::isGraphemeBoundary(c.text, at)) << c.name;
    }
    // Empty text still has its start as a boundary, which yields no sentence at all.
    EXPECT_EQ(t::sentenceBoundaries(QString()), std::vector<qsizetype>{0});
}

TEST(TextServices, WordsAreFoundInTextWrittenWithoutSpaces) {
    const QString chinese = QStringLiteral("项目进度正常");
    const auto bounds = t::wordBoundaries(chinese);
    // 进度 is one word: no boundary between its two characters.
    const qsizetype inside = chinese.indexOf(QStringLiteral("进度")) + 1;
    EXPECT_EQ(std::find(bounds.begin(), bounds.end(), inside), bounds.end());
    // The start and the end alone would be two boundaries; more than that means the text was
    // really divided into words.
    EXPECT_GT(bounds.size(), 2u);
    // The space is a piece of its own and belongs to neither word, so the boundaries are 0, 3, 4
    // and 9.
    EXPECT_EQ(slices(QStringLiteral("two words"), t::wordBoundaries(QStringLiteral("two words"))),
              (QStringList{"two", " ", "words"}));
}
