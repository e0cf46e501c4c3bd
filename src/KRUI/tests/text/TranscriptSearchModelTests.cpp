// The search model of a pane: the committed query, the step through the
// matches and the matches it keeps per text.
#include "KRDocuments/SearchHighlights.h"
#include "text/TranscriptSearchModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A text with n matches of "x", one per word.
QString withMatches(int n) {
    // withMatches(3) gives "x0 x1 x2". The number after each x lets a narrower query such as "x1"
    // pick out a single word.
    QStringList words;
    for (int i = 0; i < n; ++i)
        words.append(QStringLiteral("x%1").arg(i));
    return words.join(u' ');
}

} // namespace

TEST(TranscriptSearchResults, ActiveMatchWrapsAroundInBothDirections) {
    // The ordinal is the step modulo 5, brought into 0 to 4, plus 1. Step 7 leaves 2 and gives 3.
    // Step -6 leaves -1 in C++, which must become 4 and gives 5.
    struct Case {
        qint64 step;
        qsizetype ordinal;
    } cases[] = {{0, 1}, {7, 3}, {-1, 5}, {-6, 5}, {4, 5}, {5, 1}};
    TranscriptSearchModel model;
    model.setQuery(QStringLiteral("x"));
    const QStringList texts{withMatches(5)};
    for (const Case& c : cases) {
        model.setStep(c.step);
        const auto results = model.results(texts);
        EXPECT_EQ(results.total(), 5);
        EXPECT_EQ(results.activeOrdinal(), c.ordinal) << "step " << c.step;
    }
}

TEST(TranscriptSearchResults, ActiveMatchWalksThePanesInOrder) {
    TranscriptSearchModel model;
    model.setQuery(QStringLiteral("x"));
    model.setStep(2);
    // Step 2 counts across all panes: the first holds matches 0 and 1, the second holds none, so
    // match 2 is the first one of pane 2. Its ordinal counts from 1 and is therefore 3.
    const auto results =
        model.results({withMatches(2), QStringLiteral("none here"), withMatches(3)});
    ASSERT_EQ(results.panes.size(), 3u);
    EXPECT_EQ(results.active, (TranscriptSearchResults::Position{2, 0}));
    EXPECT_EQ(results.activeOrdinal(), 3);

    const SearchHighlights first = SearchHighlights::of(results, 0);
    EXPECT_EQ(first.ranges.size(), 2u);
    // A pane without the active match still has its ranges, but no active index.
    EXPECT_FALSE(first.activeIndex);
    const SearchHighlights third = SearchHighlights::of(results, 2);
    EXPECT_EQ(third.activeIndex, 0);
    // A pane index past the end gives empty highlights.
    EXPECT_TRUE(SearchHighlights::of(results, 5).ranges.empty());

    EXPECT_EQ(TranscriptSearchResults::none().total(), 0);
    EXPECT_FALSE(TranscriptSearchResults::none().activeOrdinal());
    EXPECT_FALSE(model.results({}).active);
    model.setQuery(QStringLiteral("zzz"));
    const auto nothing = model.results({withMatches(3)});
    EXPECT_EQ(nothing.total(), 0);
    EXPECT_FALSE(nothing.activeOrdinal());
}

TEST(TranscriptSearchModel, ANewQueryStartsAtTheFirstMatch) {
    TranscriptSearchModel model;
    // Both spies are connected before the first change, so that change is counted too.
    QSignalSpy queries(&model, &TranscriptSearchModel::queryChanged);
    QSignalSpy steps(&model, &TranscriptSearchModel::stepChanged);
    model.setQuery(QStringLiteral("x"));
    model.setStep(3);
    ASSERT_EQ(queries.count(), 1);
    ASSERT_EQ(steps.count(), 1);

    model.setQuery(QStringLiteral("x")); // the same query: nothing changes
    EXPECT_EQ(model.step(), 3);
    EXPECT_EQ(queries.count(), 1);
    model.setStep(3);
    EXPECT_EQ(steps.count(), 1);

    // A different query takes the step from 3 back to 0, so both signals fire.
    model.setQuery(QStringLiteral("x1"));
    EXPECT_EQ(model.step(), 0);
    EXPECT_EQ(queries.count(), 2);
    EXPECT_EQ(steps.count(), 2);
    model.setQuery(QStringLiteral("x2")); // step already 0: no step signal
    EXPECT_EQ(steps.count(), 2);
}

TEST(TranscriptSearchModel, AGrowingTextKeepsTheStep) {
    TranscriptSearchModel model;
    QSignalSpy queries(&model, &TranscriptSearchModel::queryChanged);
    QSignalSpy steps(&model, &TranscriptSearchModel::stepChanged);
    model.setQuery(QStringLiteral("x"));
    // A negative step counts from the end: -1 is the last match, so the ordinal moves from 3 to 4
    // as the text grows while the step stays.
    model.setStep(-1);
    EXPECT_EQ(model.results({withMatches(3)}).activeOrdinal(), 3);
    EXPECT_EQ(model.results({withMatches(4)}).activeOrdinal(), 4);
    EXPECT_EQ(model.results({withMatches(4)}).activeOrdinal(), 4); // from the cache
    EXPECT_EQ(model.step(), -1);
    // Asking for results is never observed.
    EXPECT_EQ(queries.count(), 1);
    EXPECT_EQ(steps.count(), 1);
}

TEST(TranscriptSearchModel, WhitespaceOnlyQueriesAreEmpty) {
    TranscriptSearchModel model;
    EXPECT_TRUE(model.isEmpty());
    model.setQuery(utf8(" \n\t\u3000"));
    EXPECT_TRUE(model.isEmpty());
    // An empty query still yields one entry per text. The text contains a space, so a query
    // matched literally could have found something.
    EXPECT_TRUE(model.results({QStringLiteral("a b")}).panes[0].empty());
    model.setQuery(QStringLiteral(" a "));
    EXPECT_FALSE(model.isEmpty());
}
