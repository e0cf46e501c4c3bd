/*
 * Checks that a unit repeated five or more times in a row is cut down to two, in plain text and in
 * lists of timed spans, while four repeats stay as they are. Text units are counted in
 * user-perceived characters, and spans are compared by their text.
 */
#include "KRTranscription/RepetitionLoop.h"

#include <gtest/gtest.h>

using namespace kr::transcription;

namespace {
QString repeat(const QString& unit, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

QString distinctLetters(int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(0x4E00 + i); // distinct ideographs, letters by category
    return out;
}
} // namespace

TEST(RepetitionLoop, CollapsesTextRuns) {
    struct Case {
        QString input;
        QString expected;
    };
    // The longest unit that collapses has 48 characters: five copies (240) become two (96), while
    // five copies of 49 stay. Runs made only of dots, spaces or emoji are left alone, however
    // long.
    const Case cases[] = {
        {repeat("a", 10), "aa"},
        {repeat("a", 4), "aaaa"},
        {"x" + repeat("la", 6) + "!", "xlala!"},
        {repeat("ha ", 6) + "ok", "ha ha ok"},
        {repeat(".", 20), repeat(".", 20)},
        {repeat(" ", 20), repeat(" ", 20)},
        {"abab", "abab"},
        {repeat(distinctLetters(48), 5), repeat(distinctLetters(48), 2)},
        {repeat(distinctLetters(49), 5), repeat(distinctLetters(49), 5)},
        // The shortest unit wins: "aaaaab" repeated is first cut at the run of a.
        {repeat("aaaaab", 1), "aab"},
        // Characters are user-perceived: a letter with a combining accent is one.
        {repeat(QStringLiteral("e\u0301"), 6), repeat(QStringLiteral("e\u0301"), 2)},
        {repeat(QStringLiteral("\U0001F600"), 6), repeat(QStringLiteral("\U0001F600"), 6)},
        {repeat("7", 5), "77"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepetitionLoop::collapsed(c.input), c.expected) << c.input.toStdString();
}

TEST(RepetitionLoop, CollapsesRunsOfEqualSpans) {
    std::vector<TranscriptSpan> five;
    for (int i = 0; i < 5; ++i)
        five.emplace_back("again", i, i + 1, i == 1 ? std::optional<float>(0.25f) : std::nullopt);
    // The first span stays untouched. The second keeps its own start and its 0.25 and is stretched
    // to the end of the last repeat, so the run still covers 0 to 5.
    EXPECT_EQ(RepetitionLoop::collapsing(five),
              (std::vector<TranscriptSpan>{{"again", 0, 1}, {"again", 1, 5, 0.25f}}));

    const std::vector<TranscriptSpan> four(five.begin(), five.begin() + 4);
    EXPECT_EQ(RepetitionLoop::collapsing(four), four);

    auto withTail = five;
    withTail.emplace_back("B", 5, 6);
    EXPECT_EQ(RepetitionLoop::collapsing(withTail),
              (std::vector<TranscriptSpan>{{"again", 0, 1}, {"again", 1, 5, 0.25f}, {"B", 5, 6}}));

    // Runs are judged on text alone, with canonically equal spellings equal.
    std::vector<TranscriptSpan> mixed;
    for (int i = 0; i < 6; ++i)
        mixed.emplace_back(i % 2 ? QStringLiteral("caf\u00e9") : QStringLiteral("cafe\u0301"),
                           i * 2, i * 2 + 1);
    const auto out = RepetitionLoop::collapsing(mixed);
    ASSERT_EQ(out.size(), 2u);
    // The second span starts at 1 * 2 = 2 and takes the end of the sixth, 5 * 2 + 1 = 11.
    EXPECT_EQ(out[1].startTime, 2);
    EXPECT_EQ(out[1].endTime, 11);
    EXPECT_TRUE(RepetitionLoop::collapsing({}).empty());
}
