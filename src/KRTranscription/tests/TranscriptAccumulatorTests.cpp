/*
 * Checks how timed transcript spans are joined into paragraphs and how a running transcript takes
 * in new spans. The grouping tests feed plain span lists to a static function and compare both the
 * joined text and the start time of each paragraph. The accumulator tests build up state through
 * append, replaceAll and apply, then read it back, so the order of calls within a test matters.
 */
#include "KRTranscription/TranscriptAccumulator.h"

#include <gtest/gtest.h>

using namespace kr::transcription;

namespace {
// Wrapping the braces in a call also protects their commas, which would otherwise split the
// arguments of the gtest macros.
std::vector<TranscriptSpan> spansOf(std::initializer_list<TranscriptSpan> list) {
    return list;
}
} // namespace

TEST(SpanParagraphs, OneSpanIsItsOwnParagraph) {
    const auto g = SpanParagraphs::grouped(spansOf({{" hello ", 3, 4}}));
    EXPECT_EQ(g.text, " hello ");
    EXPECT_EQ(g.paragraphStarts, std::vector<double>{3});
    // Empty input gives a default Grouped, with no paragraph start.
    EXPECT_EQ(SpanParagraphs::grouped({}), SpanParagraphs::Grouped{});
}

TEST(SpanParagraphs, NoBreakBeforeTwentySeconds) {
    // Sentence ends and long pauses inside the first 20 s do not break.
    const auto g =
        SpanParagraphs::grouped(spansOf({{"One.", 0, 5}, {"Two!", 9, 12}, {"three", 18, 19}}));
    EXPECT_EQ(g.text, "One. Two! three");
    EXPECT_EQ(g.paragraphStarts, std::vector<double>{0});
}

TEST(SpanParagraphs, BreaksAfterTwentySecondsOnPauseOrSentenceEnd) {
    struct Case {
        const char* previous;
        double pause;
        bool breaks;
    };
    // The pause threshold lies between 0.4 and 0.46 s. Trailing whitespace is skipped when looking
    // for a sentence end, but a closing bracket hides the full stop before it.
    const Case cases[] = {
        {"words", 0.5, true},     {"words", 0.46, true},    {"words", 0.4, false},
        {"end.", 0.1, true},      {"end!  \n", 0.1, true},  {"end?\t", 0.0, true},
        {"end\u3002", 0.1, true}, {"end\uFF01", 0.1, true}, {"end\uFF1F", 0.1, true},
        {"end\u2026", 0.1, true}, {"end.)", 0.1, false},    {"end,", 0.1, false},
        {"   ", 0.1, false},
    };
    for (const Case& c : cases) {
        const auto g = SpanParagraphs::grouped(spansOf({{"start", 0, 10},
                                                        {QString::fromUtf8(c.previous), 10, 20},
                                                        {"next", 20 + c.pause, 22}}));
        EXPECT_EQ(g.paragraphStarts.size(), c.breaks ? 2u : 1u) << c.previous << " " << c.pause;
        const QString joiner = c.breaks ? "\n\n" : " ";
        EXPECT_EQ(g.text, "start " + QString::fromUtf8(c.previous) + joiner + "next");
        if (c.breaks) {
            EXPECT_EQ(g.paragraphStarts.back(), 20 + c.pause);
        }
    }
}

TEST(SpanParagraphs, AlwaysBreaksAfterFortyFiveSeconds) {
    std::vector<TranscriptSpan> spans;
    for (int i = 0; i < 12; ++i) // 5 s spans, no pauses, no punctuation
        spans.emplace_back(QStringLiteral("s%1").arg(i), i * 5.0, i * 5.0 + 5);
    const auto g = SpanParagraphs::grouped(spans);
    // Paragraph 0-45 runs 45 s when the tenth span ends; the next one breaks.
    EXPECT_EQ(g.paragraphStarts, (std::vector<double>{0, 45}));
    // s8 ends at 45 s, so s9 opens the second paragraph; s10 and s11 stay in it.
    EXPECT_TRUE(g.text.contains("s8\n\ns9"));
}

TEST(TranscriptAccumulator, AppendKeepsTextAsGivenButSkipsBlank) {
    TranscriptAccumulator acc;
    EXPECT_TRUE(acc.isEmpty());
    EXPECT_EQ(acc.transcribedThrough(), 0);
    acc.append(TranscriptSpan(" \n\t ", 0, 1));
    EXPECT_TRUE(acc.isEmpty());
    acc.append(TranscriptSpan(" padded ", 0, 1));
    ASSERT_EQ(acc.spans().size(), 1u);
    EXPECT_EQ(acc.spans()[0].text, " padded ");
    acc.replaceAll(spansOf({{"a", 0, 1}, {"  ", 1, 2}, {"b", 2, 3}}));
    EXPECT_EQ(acc.text(), "a b");
    EXPECT_EQ(acc.transcribedThrough(), 3);
}

TEST(TranscriptAccumulator, ApplyDropsSpansEndingAfterReplaceTimeWithTolerance) {
    TranscriptAccumulator acc;
    // With a replace time of 10, ending 0.5 ms late is tolerated and 2 ms late is not.
    acc.append(spansOf({{"kept", 9, 10.0005}, {"gone", 10, 10.002}}));
    acc.apply(TranscriptUpdate(10, spansOf({{"new", 10, 11}}), 10));
    EXPECT_EQ(acc.spans(), spansOf({{"kept", 9, 10.0005}, {"new", 10, 11}}));

    // An update with no spans only removes.
    acc.apply(TranscriptUpdate(10.5, {}, 10.5));
    EXPECT_EQ(acc.spans(), spansOf({{"kept", 9, 10.0005}}));
}

TEST(TranscriptAccumulator, TextThroughStopsAtFirstLaterSpan) {
    TranscriptAccumulator acc;
    // Spans keep insertion order. For 12, "b" passes within the tolerance and "d" stops the scan,
    // so "e" is left out although it ends at 9.
    acc.append(spansOf({{"a", 0, 5}, {"b", 5, 12.0008}, {"c", 6, 11}, {"d", 12, 20}, {"e", 8, 9}}));
    EXPECT_EQ(acc.text(12), "a b c");
    EXPECT_EQ(acc.text(0), "");
    EXPECT_EQ(acc.grouped().paragraphStarts, std::vector<double>{0});
}
