/*
 * Drives the search bar by keys and clicks in an active window and watches the model it shares
 * with its owner. Typed text is first a draft and becomes the query once it has rested, or at once
 * on Return; a query set on the model goes the other way, into the field. Results are made by hand
 * and passed to the bar, which turns them into its counter and button states, so no transcript is
 * needed.
 */
#include "text/TranscriptSearchModel.h"
#include "KRTestSupport.h"
#include "text/TextKit.h"
#include "text/TranscriptSearchBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::processEventsUntil;

namespace {

struct SearchBarShown {
    QWidget window;
    TranscriptSearchModel search;
    TranscriptSearchBar* bar = new TranscriptSearchBar(&search);
    QLineEdit* other = new QLineEdit; // somewhere else the focus can be
    QSignalSpy queries{&search, &TranscriptSearchModel::queryChanged};

    SearchBarShown() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(other);
        window.show();
        // Key focus belongs to the active window, so the window is activated and waited for before
        // the bar takes the focus.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        bar->setFocused(true);
    }
    // Types into the field and lets the draft settle into the query.
    void type(const QString& text) {
        QTest::keyClicks(bar->field(), text);
        // Ends as soon as the query equals the whole draft, including whatever stood in the field
        // before.
        EXPECT_TRUE(processEventsUntil([&] { return search.query() == bar->draft(); }));
    }
    bool extrasShown() const {
        return bar->clearButton()->isVisibleTo(bar) && bar->counter()->isVisibleTo(bar) &&
               bar->previousButton()->isVisibleTo(bar) && bar->nextButton()->isVisibleTo(bar);
    }
    // Not the opposite of extrasShown(): both are false when only some of the four are visible, so
    // a test must ask for the state it means.
    bool extrasHidden() const {
        return !bar->clearButton()->isVisibleTo(bar) && !bar->counter()->isVisibleTo(bar) &&
               !bar->previousButton()->isVisibleTo(bar) && !bar->nextButton()->isVisibleTo(bar);
    }
};

// Makes results for one pane with ranges that do not touch: 0-1, 2-3 and 4-5 for a total of 3. The
// active index counts from 0, so 1 reads as "2 of 3" in the counter.
TranscriptSearchResults matches(int total, std::optional<int> active) {
    TranscriptSearchResults r;
    r.panes.emplace_back();
    for (int i = 0; i < total; ++i)
        r.panes[0].push_back({i * 2, i * 2 + 1});
    if (active)
        r.active = TranscriptSearchResults::Position{0, *active};
    return r;
}

} // namespace

TEST(TranscriptSearchBar, OnlyADraftLeftAloneBecomesTheQuery) {
    SearchBarShown s;
    QTest::keyClicks(s.bar->field(), QStringLiteral("bud"));
    QTest::keyClicks(s.bar->field(), QStringLiteral("get"));
    EXPECT_EQ(s.search.query(), QString()); // nothing until the draft rests
    ASSERT_TRUE(processEventsUntil([&] { return !s.search.query().isEmpty(); }));
    EXPECT_EQ(s.search.query(), QStringLiteral("budget"));
    // Six keys gave a single change, so no search was made for part of the word.
    EXPECT_EQ(s.queries.count(), 1);
    EXPECT_TRUE(s.extrasShown());

    // Erasing the field clears the search at once.
    s.bar->field()->selectAll();
    QTest::keyClick(s.bar->field(), Qt::Key_Backspace);
    EXPECT_EQ(s.search.query(), QString());
    EXPECT_TRUE(s.extrasHidden());
}

TEST(TranscriptSearchBar, ADraftOfSpacesIsCommittedButShowsNothing) {
    SearchBarShown s;
    s.type(QStringLiteral("   "));
    EXPECT_EQ(s.search.query(), QStringLiteral("   "));
    // The query is three characters long and still counts as no search, and the extras go by that
    // rather than by the length.
    EXPECT_TRUE(s.search.isEmpty());
    EXPECT_TRUE(s.extrasHidden());
}

TEST(TranscriptSearchBar, TheCounterTellsWhichMatchIsActive) {
    SearchBarShown s;
    s.type(QStringLiteral("x"));
    s.bar->setResults(matches(0, std::nullopt));
    EXPECT_EQ(s.bar->counter()->text(), QStringLiteral("No matches"));
    EXPECT_EQ(s.bar->counter()->palette().color(QPalette::WindowText), textkit::captureRed());
    EXPECT_FALSE(s.bar->previousButton()->isEnabled());
    EXPECT_FALSE(s.bar->nextButton()->isEnabled());

    s.bar->setResults(matches(3, 1));
    EXPECT_EQ(s.bar->counter()->text(), QStringLiteral("2 of 3"));
    EXPECT_NE(s.bar->counter()->palette().color(QPalette::WindowText), textkit::captureRed());
    EXPECT_TRUE(s.bar->nextButton()->isEnabled());
    s.bar->nextButton()->click();
    EXPECT_EQ(s.search.step(), 1);
    s.bar->previousButton()->click();
    s.bar->previousButton()->click();
    // The step is a running count, 1 - 2 = -1, and may go below zero.
    EXPECT_EQ(s.search.step(), -1);
}

TEST(TranscriptSearchBar, ReturnCommitsAtOnceAndStepsToTheNextMatch) {
    SearchBarShown s;
    QTest::keyClicks(s.bar->field(), QStringLiteral("plan"));
    // Return does not wait for the draft to rest: the same press commits it and takes the first
    // step.
    QTest::keyClick(s.bar->field(), Qt::Key_Return);
    EXPECT_EQ(s.search.query(), QStringLiteral("plan"));
    EXPECT_EQ(s.search.step(), 1);
    QTest::keyClick(s.bar->field(), Qt::Key_Return);
    EXPECT_EQ(s.search.step(), 2);
    QTest::qWait(TranscriptSearchBar::settleMilliseconds + 50); // the pending wait does nothing
    EXPECT_EQ(s.search.step(), 2);
}

TEST(TranscriptSearchBar, EscapeLeavesTheFieldTheClearButtonDoesNot) {
    SearchBarShown s;
    s.type(QStringLiteral("plan"));
    ASSERT_TRUE(s.bar->isFocused());
    s.bar->clearButton()->click();
    EXPECT_EQ(s.search.query(), QString());
    EXPECT_EQ(s.bar->draft(), QString());
    EXPECT_TRUE(s.bar->isFocused());

    s.type(QStringLiteral("plan"));
    // Made after the typing, so it hears only what Escape causes. The focus may be reported more
    // than once, hence the look at the last value.
    QSignalSpy focus(s.bar, &TranscriptSearchBar::focusedChanged);
    QTest::keyClick(s.bar->field(), Qt::Key_Escape);
    EXPECT_EQ(s.search.query(), QString());
    EXPECT_EQ(s.bar->draft(), QString());
    EXPECT_FALSE(s.bar->isFocused());
    ASSERT_GE(focus.count(), 1);
    EXPECT_FALSE(focus.last()[0].toBool());
}

TEST(TranscriptSearchBar, TheFieldFollowsTheQuery) {
    SearchBarShown s;
    s.search.setQuery(QStringLiteral("from the owner"));
    EXPECT_EQ(s.bar->draft(), QStringLiteral("from the owner"));
    QTest::qWait(TranscriptSearchBar::settleMilliseconds + 50);
    // Still one change after the settling time: filling the field from the query must not start a
    // draft that is committed back.
    EXPECT_EQ(s.queries.count(), 1);

    // A bar made again shows the search in force.
    TranscriptSearchBar again(&s.search);
    EXPECT_EQ(again.draft(), QStringLiteral("from the owner"));
}

TEST(TranscriptSearchBar, CtrlFReachesOnlyAnOwnerThatAsked) {
    SearchBarShown s;
    // The focus is outside the bar, which shows that the shortcut works from elsewhere in the
    // window while an action is set; nullptr takes the action away again.
    s.other->setFocus();
    QTest::keyClick(s.other, Qt::Key_F, Qt::ControlModifier); // no owner action: nothing
    int found = 0;
    s.bar->setOnFind([&] { ++found; });
    QTest::keyClick(s.other, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(found, 1);
    s.bar->setOnFind(nullptr);
    QTest::keyClick(s.other, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(found, 1);
}
