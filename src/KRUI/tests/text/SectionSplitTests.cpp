/*
 * Checks how a height is shared between two views stacked around a 16-point handle, first as plain
 * arithmetic and then on a shown widget. The widget tests build a split of a known room, act on
 * its handle by mouse, accessibility action or event, and read back heights and share. A signal
 * spy counts the reports of the share, because the host is to hear of a user's change once and of
 * nothing else.
 */
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "text/SectionSplit.h"
#include "text/SectionSplitHandle.h"
#include "text/SectionSplitLayout.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::ui;

namespace {

// A split whose room (height less the 16-point handle) is given.
struct Split {
    // Members are set up in the order they are declared, so both views exist before the split
    // takes them, and the split before the spy that listens to it.
    QWidget* top = new QWidget;
    QWidget* bottom = new QWidget;
    SectionSplit split{top, bottom};
    QSignalSpy written{&split, &SectionSplit::shareWritten};

    explicit Split(int room, double share = 0.6) {
        split.resize(400, room + 16);
        // The spy is already listening, so a setShare that reported itself would show in the
        // counts that tests compare with 0.
        split.setShare(share);
        split.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&split));
    }
    QPoint handleMiddle() const {
        return {split.handle()->width() / 2, split.handle()->height() / 2};
    }
};

} // namespace

TEST(SectionSplitLayout, HoldsTheTopViewWithinItsLimits) {
    // The limits begin at a room of 250: 140 for the top plus 110 for the bottom. Below that the
    // share alone counts, so 0.05 of 249 gives 12.45. From there on, 0.5 of 250 would be 125 but
    // is raised to 140, and 0.9 of 400 would be 360 but stops at 400 - 110 = 290. Shares outside 0
    // to 1 are brought within it, and a NaN lays out as 0.6.
    struct Case {
        double share;
        double room;
        double top;
    } cases[] = {
        {0.6, 0, 0},     {0.05, 249, 12.45},
        {0.5, 250, 140}, {0.9, 400, 290},
        {1.7, 200, 200}, {1.7, 400, 290},
        {-0.2, 200, 0},  {-0.2, 250, 140},
        {0.6, 500, 300}, {std::numeric_limits<double>::quiet_NaN(), 500, 300},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SectionSplitLayout::topHeight(c.share, c.room), c.top, 1e-9)
            << c.share << " of " << c.room;
    EXPECT_EQ(SectionSplitLayout::room(10), 0);
    EXPECT_EQ(SectionSplitLayout::room(516), 500);
    // With no room there is nothing to divide by, so the answer is 0.6. Otherwise the height is
    // held to its limits first: 20 of 300 becomes 140 / 300.
    EXPECT_EQ(SectionSplitLayout::share(100, 0), 0.6);
    EXPECT_DOUBLE_EQ(SectionSplitLayout::share(20, 300), 140.0 / 300);
    EXPECT_DOUBLE_EQ(SectionSplitLayout::share(230, 500), 0.46);
    EXPECT_EQ(SectionSplitLayout::headingAlignment, Qt::AlignVCenter);
}

TEST(SectionSplit, LaysOutTopHandleAndBottom) {
    Split tiny(0);
    EXPECT_EQ(tiny.top->height(), 0);
    EXPECT_EQ(tiny.bottom->height(), 0);
    EXPECT_EQ(tiny.split.handle()->height(), 16);

    Split s(250, 0.5);
    EXPECT_EQ(s.top->height(), 140);
    EXPECT_EQ(s.split.handle()->y(), 140);
    EXPECT_EQ(s.bottom->y(), 156);
    EXPECT_EQ(s.bottom->height(), 110);

    // A stored 1.7 lays out as 1 and stays 1.7 until the user moves the divider.
    Split full(400, 1.7);
    EXPECT_EQ(full.top->height(), 290);
    EXPECT_EQ(full.split.share(), 1.7);
    EXPECT_EQ(full.written.count(), 0);
}

TEST(SectionSplit, ADragWritesTheShareOnceWhenItEnds) {
    Split s(500, 0.4); // top 200
    ASSERT_EQ(s.top->height(), 200);
    QWidget* handle = s.split.handle();
    // The pointer moves over the split; the handle follows it.
    const QPoint start = handle->mapTo(&s.split, s.handleMiddle());
    // Each point is converted when it is used, because the handle has moved since the last one.
    // Going 30 down from 200 makes 230, and 230 / 500 is the 0.46 reported at the end.
    const auto at = [&](int dy) { return handle->mapFrom(&s.split, start + QPoint(0, dy)); };
    QTest::mousePress(handle, Qt::LeftButton, {}, at(0));
    for (int dy = 5; dy <= 30; dy += 5)
        QTest::mouseMove(handle, at(dy));
    EXPECT_EQ(s.top->height(), 230);
    EXPECT_EQ(s.written.count(), 0); // the host hears nothing during the drag
    EXPECT_EQ(s.split.share(), 0.4);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(30));
    ASSERT_EQ(s.written.count(), 1);
    EXPECT_DOUBLE_EQ(s.written[0][0].toDouble(), 0.46);
    EXPECT_FALSE(s.split.dragging());
}

TEST(SectionSplit, APressWithoutMovementWritesNothing) {
    Split s(500);
    QTest::mousePress(s.split.handle(), Qt::LeftButton, {}, s.handleMiddle());
    QTest::mouseRelease(s.split.handle(), Qt::LeftButton, {}, s.handleMiddle());
    EXPECT_EQ(s.written.count(), 0);
}

TEST(SectionSplit, ADoubleClickResetsTheShare) {
    Split s(200, 0.9);
    // The double click holds more than one press and release, yet exactly one write may come of
    // it. A room of 200 is below the limits, so 0.6 of it is a plain 120.
    QTest::mouseDClick(s.split.handle(), Qt::LeftButton, {}, s.handleMiddle());
    ASSERT_EQ(s.written.count(), 1);
    EXPECT_EQ(s.written[0][0].toDouble(), 0.6);
    EXPECT_EQ(s.top->height(), 120);
}

TEST(SectionSplit, AccessibilityAdjustsInStepsOfTheRoom) {
    Split s(400, 0.5); // top 200
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.split.handle());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name),
              QStringLiteral("Divider between the transcript and the briefing"));
    EXPECT_EQ(a->childCount(), 0);
    ASSERT_TRUE(a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(s.written.count(), 1);
    // One step is 0.05 of the room, here 20 points.
    EXPECT_DOUBLE_EQ(s.written[0][0].toDouble(), 0.55);
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(s.written[1][0].toDouble(), 0.5);
    a->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(s.written.count(), 2);
}

TEST(SectionSplit, TheHandleTellsWhatItDoes) {
    Split s(300);
    SectionSplitHandle* handle = s.split.handle();
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(handle->toolTip(), QStringLiteral("Drag to share the height between the "
                                                "transcript and the briefing. Double-click to "
                                                "reset."));
    EXPECT_FALSE(handle->isHovering());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(handle, &enter);
    EXPECT_TRUE(handle->isHovering());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(handle, &leave);
    EXPECT_FALSE(handle->isHovering());
}
