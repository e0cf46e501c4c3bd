/*
 * Checks how a new reading of audio is joined to text already committed when the two overlap.
 * Spans are first broken into units, each with a folded key, a time and a weight; cutIndex aligns
 * the end of the committed units with the start of the reading; newText then returns what follows
 * the cut as spans. The tests go through these stages in that order, and end with following and
 * split, which trim and divide spans by time. Helpers reduce units and spans to plain strings so
 * that failures are easy to read.
 */
#include "KRCore/TextServices.h"
#include "KRTranscription/TranscriptJoin.h"

#include <gtest/gtest.h>

using namespace kr::transcription;
using namespace kr::transcription::TranscriptJoin;

namespace {
std::vector<QString> keysOf(const std::vector<Unit>& units) {
    std::vector<QString> keys;
    for (const Unit& u : units)
        keys.push_back(u.key);
    return keys;
}

// Builds units by hand with weight 1, span index 0 and an empty range, so the cutIndex tests
// control keys and times directly without going through units().
std::vector<Unit> unitsAt(std::vector<std::pair<QString, double>> keyed) {
    std::vector<Unit> out;
    for (auto& [key, time] : keyed)
        out.push_back(Unit{key, 0, {}, time, 1.0});
    return out;
}

// The bar keeps span boundaries visible, so a result with the right words in the wrong spans still
// fails.
QString textOf(const std::vector<TranscriptSpan>& spans) {
    QStringList parts;
    for (const TranscriptSpan& s : spans)
        parts << s.text;
    return parts.join('|');
}
} // namespace

TEST(TranscriptJoinUnits, WordsContractionsAndNumbers) {
    const TranscriptSpan span(QStringLiteral("Don\u2019t stop, well-known 3.14!"), 10, 14);
    const auto units = TranscriptJoin::units(std::span(&span, 1));
    EXPECT_EQ(keysOf(units), (std::vector<QString>{QStringLiteral("don\u2019t"), "stop", "well",
                                                   "known", "3", "14"}));
    for (const Unit& u : units)
        EXPECT_EQ(u.weight, 1.0);
    // 28 characters over 4 s: "stop" starts at offset 6, "known" at 17.
    EXPECT_DOUBLE_EQ(units[1].time, 10 + 4.0 * 6 / 28);
    EXPECT_DOUBLE_EQ(units[3].time, 10 + 4.0 * 17 / 28);
    // The range indexes the original span text, not the folded key, so the capital letter
    // survives.
    EXPECT_EQ(span.text.mid(units[0].range.begin, units[0].range.end - units[0].range.begin),
              QStringLiteral("Don\u2019t"));
    // An apostrophe not followed by a letter ends the word.
    const TranscriptSpan trailing(QStringLiteral("dogs' toys"), 0, 1);
    EXPECT_EQ(keysOf(TranscriptJoin::units(std::span(&trailing, 1))),
              (std::vector<QString>{"dogs", "toys"}));
}

TEST(TranscriptJoinUnits, FoldingIgnoresCaseDiacriticsAndWidth) {
    const std::vector<TranscriptSpan> spans{{QStringLiteral("GR\u00dcSSE M\u00fcnchen"), 0, 1},
                                            {QStringLiteral("grusse Munchen \uFF21\uFF22"), 1, 2}};
    const auto units = TranscriptJoin::units(spans);
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[0].key, units[2].key);
    EXPECT_EQ(units[1].key, units[3].key);
    EXPECT_EQ(units[4].key, "ab");
    // The span field is the index of the source span within the input list.
    EXPECT_EQ(units[2].span, 1);
}

TEST(TranscriptJoinUnits, HanCharactersAreSimplifiedSingleUnits) {
    const TranscriptSpan span(QStringLiteral("\u6211\u5011\u958b\u6703"), 2, 6); // 我們開會
    const auto units = TranscriptJoin::units(std::span(&span, 1));
    ASSERT_EQ(units.size(), 4u);
    // Four characters share 4 s evenly, so their times step by one second from 2. Each weighs half
    // as much as a word.
    const double times[] = {2, 3, 4, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(units[i].weight, 0.5);
        EXPECT_DOUBLE_EQ(units[i].time, times[i]);
        EXPECT_EQ(units[i].range.end - units[i].range.begin, 1);
    }
    const TranscriptSpan simplified(QStringLiteral("\u6211\u4eec\u5f00\u4f1a"), 2, 6); // 我们开会
    EXPECT_EQ(keysOf(units), keysOf(TranscriptJoin::units(std::span(&simplified, 1))));
}

TEST(TranscriptJoinUnits, JapaneseMixesCharactersAndWords) {
    const TranscriptSpan span(QStringLiteral("\u6771\u4eac\u3067Python\u3092\u30c6\u30b9\u30c8"), 0,
                              1); // 東京でPythonをテスト
    const auto units = TranscriptJoin::units(std::span(&span, 1));
    // Expected kana keys go through the same folding and Han conversion as the units, so the test
    // fixes which units come out, not how kana are folded.
    const auto key = [](const QString& c) { return kr::text::hantToHans(kr::text::folded(c)); };
    EXPECT_EQ(keysOf(units),
              (std::vector<QString>{QStringLiteral("\u4e1c"), QStringLiteral("\u4eac"),
                                    key(QStringLiteral("\u3067")), "python",
                                    key(QStringLiteral("\u3092")), key(QStringLiteral("\u30c6")),
                                    key(QStringLiteral("\u30b9")), key(QStringLiteral("\u30c8"))}));
    EXPECT_EQ(units[3].weight, 1.0);
    EXPECT_EQ(units[2].weight, 0.5);
}

TEST(TranscriptJoin, DifferenceIsEditDistanceOverLongerLength) {
    struct Case {
        QString a, b;
        double expected;
    };
    // Two empty strings give 0 rather than a division by zero. In the last case a letter and its
    // combining accent count as one character: one edit over two gives 0.5, where counting code
    // units would give 1/3.
    const Case cases[] = {
        {"kitten", "sitting", 3.0 / 7},
        {"a", "b", 1},
        {"", "", 0},
        {"", "word", 1},
        {"same", "same", 0},
        {"abc", "abd", 1.0 / 3},
        {"ab", "xyz", 1},
        {QStringLiteral("e\u0301a"), QStringLiteral("e\u0301b"), 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(difference(c.a, c.b), c.expected)
            << c.a.toStdString() << "/" << c.b.toStdString();
}

TEST(TranscriptJoin, CutIndexAlignsTailEndWithReadingStart) {
    const auto tail =
        unitsAt({{"we", 0}, {"met", 1}, {"at", 2}, {"the", 3}, {"old", 4}, {"harbour", 5}});
    const auto read = unitsAt({{"the", 3}, {"old", 4}, {"harbour", 5}, {"was", 6}, {"quiet", 7}});
    // The result is the index of the first new unit: the three leading words match the end of the
    // tail, so the cut falls before "was". With an empty tail nothing is known to be repeated and
    // the cut is 0.
    EXPECT_EQ(cutIndex(read, tail, 5.5, 8, true), 3);
    EXPECT_EQ(cutIndex(read, {}, 5.5, 8, true), 0);
    // A near miss ("harbor") costs nothing; the words around it carry the match.
    const auto misspelt = unitsAt({{"the", 3}, {"old", 4}, {"harbor", 5}, {"was", 6}});
    EXPECT_EQ(cutIndex(misspelt, tail, 5.5, 7, true), 3);
}

TEST(TranscriptJoin, CutIndexWithoutMatchDependsOnLanguage) {
    const auto tail = unitsAt({{"guten", 0}, {"morgen", 1}, {"zusammen", 2}});
    const auto read = unitsAt({{"good", 1}, {"morning", 2}, {"everyone", 3}, {"today", 4}});
    // The last argument says whether both texts share a language. If they do, a missing match
    // means the whole reading is new. If not, words cannot be expected to match and time decides:
    // "good" and "morning" start before 2.5, giving 2, and all four units start before 9, giving
    // 4.
    EXPECT_EQ(cutIndex(read, tail, 2.5, 5, true), 0);
    EXPECT_EQ(cutIndex(read, tail, 2.5, 5, false), 2);
    EXPECT_EQ(cutIndex(read, tail, 9, 5, false), 4);
}

TEST(TranscriptJoin, CutIndexPicksTheBestCutNearestTheCommittedPoint) {
    // "a b" is committed and read twice, after a free start: both cuts score 2.
    const auto tail = unitsAt({{"a", 0}, {"b", 1}});
    const auto read = unitsAt({{"x", 0}, {"a", 1}, {"b", 2}, {"a", 3}, {"b", 4}});
    struct Case {
        double committedEnd;
        int expected;
    };
    // The candidates are 3, after the first "a b", and 5, after the second. Their expected choice
    // fits cut times of 3 and 5 s: 3.9 is nearer to 3, 4.1 is nearer to 5, and the tie at 4.0 goes
    // to the earlier cut.
    for (const Case c : {Case{3.9, 3}, Case{4.1, 5}, Case{4.0, 3}, Case{0, 3}})
        EXPECT_EQ(cutIndex(read, tail, c.committedEnd, 5, true), c.expected) << c.committedEnd;
}

TEST(TranscriptJoin, NewTextAcrossLanguages) {
    struct Case {
        const char* name;
        std::vector<TranscriptSpan> committed;
        std::vector<TranscriptSpan> reading;
        double windowStart, committedEnd;
        QString expected;
    };
    // Matching uses folded keys, yet the expected text keeps the reading's own spelling. The
    // Japanese case overlaps by three characters of weight 0.5, so a total of 1.5 is enough for a
    // match. When the reading holds nothing beyond the committed text, the result is empty.
    const Case cases[] = {
        {"english, overlap of three words",
         {{"We met at", 0, 3}, {"the old harbour", 3, 6}},
         {{"the old harbour was", 3.1, 6.5}, {"quiet today.", 6.5, 8}},
         2,
         6,
         "was|quiet today."},
        {"german with diacritics",
         {{QStringLiteral("Wir treffen uns in M\u00fcnchen"), 0, 4}},
         {{QStringLiteral("uns in MUNCHEN zum Kaffee"), 2, 7}},
         1,
         4,
         "zum Kaffee"},
        {"chinese, traditional committed, simplified read",
         {{QStringLiteral("\u6211\u5011\u4eca\u5929\u958b\u6703"), 0, 3}}, // 我們今天開會
         {{QStringLiteral("\u4eca\u5929\u5f00\u4f1a\u8ba8\u8bba\u9884\u7b97"), 1,
           5}}, // 今天开会讨论预算
         0.5,
         3,
         QStringLiteral("\u8ba8\u8bba\u9884\u7b97")},
        {"japanese kana and kanji",
         {{QStringLiteral("\u4eca\u65e5\u306f\u6771\u4eac\u3067"), 0, 3}}, // 今日は東京で
         {{QStringLiteral("\u6771\u4eac\u3067Python\u3092\u5b66\u3076"), 1.5,
           5}}, // 東京でPythonを学ぶ
         1,
         3,
         QStringLiteral("Python\u3092\u5b66\u3076")},
        {"all already committed", {{"one two three", 0, 3}}, {{"two three", 1, 3}}, 0.5, 3, ""},
        {"nothing shared, same language",
         {{"alpha beta", 0, 2}},
         {{"gamma delta", 2.5, 4}},
         1,
         2,
         "gamma delta"},
    };
    for (const Case& c : cases) {
        const auto out = newText(c.reading, c.committed, c.windowStart, c.committedEnd, true);
        EXPECT_EQ(textOf(out), c.expected) << c.name;
        for (const TranscriptSpan& s : out) {
            // New text may not reach back before the committed end. In the English case "was" sits
            // at offset 16 of 19 in a span from 3.1 to 6.5, about 5.96 s, so its start has to move
            // up to 6.
            EXPECT_GE(s.startTime, c.committedEnd) << c.name;
            // Moved spans keep a minimum length of 0.02 s; the tiny allowance absorbs
            // floating-point rounding.
            EXPECT_GE(s.endTime, s.startTime + 0.02 - 1e-12) << c.name;
        }
    }
}

TEST(TranscriptJoin, NewTextComparesOnlyRecentCommittedText) {
    // Committed spans ending more than 3 s before the window are not compared.
    const std::vector<TranscriptSpan> committed{{"one two three", 0, 3}, {"four", 20, 21}};
    const std::vector<TranscriptSpan> reading{{"one two three four five", 21, 25}};
    // The first committed span ends exactly at the window start, so four words match and only the
    // fifth is new.
    EXPECT_EQ(textOf(newText(reading, committed, 3, 21, true)), "five");
    // Only "four" is compared: one word scores too little to count as a match.
    EXPECT_EQ(textOf(newText(reading, committed, 24, 21, true)), "one two three four five");
    // At 24 the span ending at 21 is exactly 3 s back and still compared; at 24.01 it is not. Both
    // return the full reading, because a match that is too weak is treated like no match.
    EXPECT_EQ(textOf(newText(reading, committed, 24.01, 21, true)), "one two three four five");
}

TEST(TranscriptJoin, FollowingTrimsDropsAndMovesSpans) {
    const std::vector<TranscriptSpan> spans{
        {" early ", 1, 2, 0.5f}, {"  \n", 5, 6}, {"late", 6, 7}};
    // "early" lies wholly before 4, so it is moved rather than dropped: it starts at 4 and gets
    // the minimum 0.02 s. Its fourth value, 0.5, is carried over, and the blank span disappears.
    EXPECT_EQ(following(spans, 4),
              (std::vector<TranscriptSpan>{{"early", 4, 4.02, 0.5f}, {"late", 6, 7}}));
}

TEST(TranscriptJoin, SplitCutsTheStraddlingSpanAtUnitTimes) {
    // 23 characters over 5 s: one@0, two@0.87, three@1.74, four@3.04, five@4.13.
    const TranscriptSpan five("one two three four five", 0, 5, 0.75f);
    const TranscriptSpan before("earlier", -2, -1);
    const TranscriptSpan after("later", 6, 7);
    const std::vector<TranscriptSpan> spans{before, five, after};
    // "four" begins at offset 14 of the 23 characters.
    const double fourAt = 5.0 * 14 / 23;

    // "three" starts before 2.5 and "four" after it, so the cut falls between them. Both pieces
    // meet at the start of "four", not at 2.5, and both keep the 0.75.
    auto parts = split(spans, 2.5);
    EXPECT_EQ(parts.before,
              (std::vector<TranscriptSpan>{before, {"one two three", 0, fourAt, 0.75f}}));
    EXPECT_EQ(parts.after, (std::vector<TranscriptSpan>{{"four five", fourAt, 5, 0.75f}, after}));

    // The time falls in the gap between two spans, so no span is cut.
    parts = split(spans, -0.5);
    EXPECT_EQ(parts.before, (std::vector<TranscriptSpan>{before}));
    EXPECT_EQ(parts.after, (std::vector<TranscriptSpan>{five, after}));

    // The last word starts at 4.13, before 4.5, so the whole span goes to the first part even
    // though it ends at 5. No empty remainder is left in the second part.
    parts = split(spans, 4.5);
    EXPECT_EQ(parts.before, (std::vector<TranscriptSpan>{before, five}));
    EXPECT_EQ(parts.after, (std::vector<TranscriptSpan>{after}));

    parts = split(spans, 8);
    EXPECT_EQ(parts.before, spans);
    EXPECT_TRUE(parts.after.empty());
}
