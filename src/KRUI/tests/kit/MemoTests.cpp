// The one-entry memo views keep for derived texts, and its two inputs.
#include "kit/MarkerSource.h"
#include "kit/Memo.h"
#include "kit/TranscriptSource.h"

#include <gtest/gtest.h>
#include <optional>

using namespace kr::ui;

namespace {

// A memo with a counting computation.
template <typename In, typename Out>
struct Counted {
    Memo<In, Out> memo;
    int computed = 0;
    std::function<Out(const In&)> compute;

    // Counts inside the callback rather than on entry, so computed grows when the memo really asks
    // for a new output and stays put when it answers from its stored entry.
    Out ask(const In& input) {
        return memo.output(input, [this](const In& in) {
            ++computed;
            return compute(in);
        });
    }
};

} // namespace

TEST(Memo, ComputesOncePerChangeOfInputAndKeepsOnlyTheLast) {
    // The braces fill the members in order: an empty memo, a count of zero, then the computation.
    Counted<QString, qsizetype> m{{}, 0, [](const QString& s) { return s.size(); }};
    EXPECT_FALSE(m.memo.last().has_value());
    EXPECT_EQ(m.ask(QStringLiteral("abc")), 3);
    EXPECT_EQ(m.computed, 1) << "the first request of a new memo computes";
    EXPECT_EQ(m.ask(QStringLiteral("abc")), 3);
    EXPECT_EQ(m.computed, 1) << "an equal input returns the stored output";
    EXPECT_EQ(m.ask(QStringLiteral("ab")), 2);
    EXPECT_EQ(m.ask(QStringLiteral("abc")), 3);
    EXPECT_EQ(m.computed, 3) << "A, B, A computes three times: one entry only";
    // Stops the test here if nothing is stored, since the next line dereferences the optional.
    ASSERT_TRUE(m.memo.last().has_value());
    EXPECT_EQ(m.memo.last()->first, QStringLiteral("abc"));
}

TEST(Memo, AnEmptyOutputIsStoredLikeAnyOther) {
    // The computation yields nullopt. A memo that took an empty output for an empty store would
    // compute again on the second request and bring the count to 2.
    Counted<MarkerSource, std::optional<int>> m{
        {}, 0, [](const MarkerSource&) { return std::optional<int>(); }};
    const MarkerSource input{{}, QStringLiteral("text")};
    EXPECT_FALSE(m.ask(input).has_value());
    EXPECT_FALSE(m.ask(input).has_value());
    EXPECT_EQ(m.computed, 1);
}

TEST(Memo, InputsAreEqualOnlyWhenEveryFieldIs) {
    struct Case {
        const char* name;
        bool equal;
        bool actual;
    };
    // These two values are the base of the table: every unequal case below changes one field of
    // one of them, so a comparison that skips a field fails under that case's name.
    const TranscriptSource grouped{QStringLiteral("One. Two."), true};
    const MarkerSource markers{{0.0, 12.5}, QStringLiteral("One.\n\nTwo.")};
    const Case cases[] = {
        {"same transcript", true, grouped == TranscriptSource{QStringLiteral("One. Two."), true}},
        // The text is re-formatted when its first paragraph start arrives.
        {"transcript differs only in grouping", false,
         grouped == TranscriptSource{QStringLiteral("One. Two."), false}},
        {"transcript text differs", false,
         grouped == TranscriptSource{QStringLiteral("One. Two"), true}},
        {"same markers", true,
         markers == MarkerSource{{0.0, 12.5}, QStringLiteral("One.\n\nTwo.")}},
        {"marker lists of different lengths", false,
         markers == MarkerSource{{0.0}, QStringLiteral("One.\n\nTwo.")}},
        {"marker starts differ", false,
         markers == MarkerSource{{0.0, 12.0}, QStringLiteral("One.\n\nTwo.")}},
        {"marker texts differ", false,
         markers == MarkerSource{{0.0, 12.5}, QStringLiteral("One.")}},
    };
    // The comparisons ran while the table was built, so the loop only checks two booleans.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.equal) << c.name;
}
