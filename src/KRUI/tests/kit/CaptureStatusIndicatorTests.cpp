// The status mark and the turning arc: glyph boxes, the pulse, reduced motion,
// and no animation while hidden.
#include "KitTestSupport.h"
#include "kit/CaptureSpinner.h"
#include "kit/CaptureStatusIndicator.h"
#include "kit/Palette.h"

#include <QCoreApplication>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;

namespace {

// The list ends with the glyph the size test starts from, so its loop also covers the way back
// from the other glyphs to the plain dot.
constexpr StatusGlyph allGlyphs[] = {StatusGlyph::pulsingDot, StatusGlyph::spinner,
                                     StatusGlyph::pauseBars, StatusGlyph::dot};

// A paused animation is not in the Running state either, so it counts as stopped here.
bool running(const QAbstractAnimation* a) {
    return a->state() == QAbstractAnimation::Running;
}

// The mark's alpha at the centre of its box.
int centreAlpha(CaptureStatusIndicator& indicator) {
    // Only meaningful for the dot glyphs, which cover the centre; a mark with a gap in the middle
    // would read as empty. In a 13-pixel box, 13 / 2 gives pixel 6, the exact middle.
    const QImage image = render(&indicator);
    return pixel(image, image.width() / 2, image.height() / 2).alpha();
}

} // namespace

TEST(CaptureStatusIndicator, EveryGlyphTakesTheSameSquare) {
    CaptureStatusIndicator indicator(StatusGlyph::dot, Palette::captureRed(), 9,
                                     QStringLiteral("Recording…"));
    for (const StatusGlyph glyph : allGlyphs) {
        indicator.setGlyph(glyph);
        // The box is the mark size plus 4: 9 + 4 = 13 here, and 12 + 4 = 16 below.
        EXPECT_EQ(indicator.size(), QSize(13, 13)) << int(glyph);
        EXPECT_EQ(indicator.sizeHint(), QSize(13, 13)) << int(glyph);
    }
    indicator.setMarkSize(12);
    EXPECT_EQ(indicator.size(), QSize(16, 16));
    // The dot is the current glyph at this point, so the arc has to be resized along with the mark
    // even while it isn't the one in use.
    EXPECT_EQ(indicator.spinner()->size(), QSize(16, 16)) << "the arc is size + 4 across";
    EXPECT_EQ(indicator.accessibleName(), QStringLiteral("Recording…"));
}

TEST(CaptureStatusIndicator, PulseFadesToTwentyPercentAtOnePointFourSeconds) {
    struct Case {
        qint64 ms;
        double opacity;
    };
    // One full pulse lasts 2800 ms: down for 1400, then up for 1400. At 700 the fade is halfway,
    // 1.0 - 0.8 / 2 = 0.6. The last two rows lie beyond one period (4200 = 2800 + 1400) and must
    // repeat the values of the first.
    const Case cases[] = {{0, 1.0},    {700, 0.6},  {1400, 0.2}, {2100, 0.6},
                          {2800, 1.0}, {4200, 0.2}, {5600, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(CaptureStatusIndicator::pulseOpacity(c.ms), c.opacity, 1e-6) << c.ms << " ms";

    MotionGuard motion(false);
    QWidget window;
    // Made as a child of the window, which deletes it, and before window.show(), so that it is
    // shown together with the window.
    auto* indicator = new CaptureStatusIndicator(StatusGlyph::pulsingDot, Palette::captureRed(), 9,
                                                 QStringLiteral("Recording…"), &window);
    window.show();
    ASSERT_TRUE(running(indicator->pulseAnimation()));
    EXPECT_EQ(centreAlpha(*indicator), 255);
    // Moves the animation's clock directly, so the test needs no waiting and no event loop.
    indicator->pulseAnimation()->setCurrentTime(1400);
    EXPECT_NEAR(indicator->markOpacity(), 0.2, 1e-6);
    // 0.2 * 255 is 51, so the rendered alpha may lie between 49 and 53.
    EXPECT_NEAR(centreAlpha(*indicator), 0.2 * 255, 2) << "the dot is drawn at 20%";
    indicator->pulseAnimation()->setCurrentTime(2800);
    EXPECT_NEAR(centreAlpha(*indicator), 255, 2);
}

TEST(CaptureStatusIndicator, LeavingThePulseSettlesToFullStrengthInAShortEaseOut) {
    MotionGuard motion(false);
    QWidget window;
    auto* indicator = new CaptureStatusIndicator(StatusGlyph::pulsingDot, Palette::captureRed(), 9,
                                                 QStringLiteral("Recording…"), &window);
    window.show();
    // Puts the pulse at its faintest, so that settling has the full distance from 0.2 to 1.0 to
    // cover.
    indicator->pulseAnimation()->setCurrentTime(1400);
    indicator->setGlyph(StatusGlyph::pauseBars);
    // The two animations take turns: leaving the pulse must stop it in the same call that starts
    // the settling, otherwise both would be driving the opacity.
    EXPECT_FALSE(running(indicator->pulseAnimation()));
    ASSERT_TRUE(running(indicator->settleAnimation()));
    EXPECT_EQ(indicator->settleAnimation()->duration(), 150);
    // 150 is the full duration, so this lands on the animation's end value.
    indicator->settleAnimation()->setCurrentTime(150);
    EXPECT_DOUBLE_EQ(indicator->markOpacity(), 1.0);
    // The pause bars are drawn in the mark's colour at full strength.
    const QImage image = render(indicator);
    // Scans the whole middle row, because its centre may fall in the gap between the bars. One
    // pixel in the mark's colour is enough.
    bool inked = false;
    for (int x = 0; x < image.width(); ++x)
        inked |= near(pixel(image, x, image.height() / 2), Palette::captureRed(), 2);
    EXPECT_TRUE(inked);
}

TEST(CaptureStatusIndicator, ReducedMotionHoldsTheDotStillAndAnimatesNothing) {
    MotionGuard motion(false);
    QWidget window;
    auto* indicator = new CaptureStatusIndicator(StatusGlyph::pulsingDot, Palette::captureRed(), 9,
                                                 QStringLiteral("Recording…"), &window);
    window.show();
    indicator->pulseAnimation()->setCurrentTime(1400);
    // Changes the shared setting while the pulse is running. The indicator has to react within
    // this call, as no events are processed before the checks.
    ReduceMotion::shared().setOverride(true);
    EXPECT_FALSE(running(indicator->pulseAnimation()));
    ASSERT_TRUE(running(indicator->settleAnimation())) << "back to full strength within 0.15 s";
    indicator->settleAnimation()->setCurrentTime(150);
    EXPECT_EQ(centreAlpha(*indicator), 255);

    // The glyph is changed while motion is still reduced, so the arc must not start turning on
    // being chosen, and it rests at angle 0.
    indicator->setGlyph(StatusGlyph::spinner);
    EXPECT_FALSE(running(indicator->spinner()->turnAnimation())) << "the arc stands still";
    EXPECT_EQ(indicator->spinner()->angle(), 0);

    // Switching motion back on starts the pulse and the turn again.
    ReduceMotion::shared().setOverride(false);
    EXPECT_TRUE(running(indicator->spinner()->turnAnimation()));
    // The arc was the current glyph when motion came back, so the pulse only starts once its own
    // glyph is chosen again.
    indicator->setGlyph(StatusGlyph::pulsingDot);
    EXPECT_TRUE(running(indicator->pulseAnimation()));
}

TEST(CaptureStatusIndicator, NothingAnimatesWhileHidden) {
    MotionGuard motion(false);
    QWidget window;
    auto* pulsing = new CaptureStatusIndicator(StatusGlyph::pulsingDot, Palette::captureRed(), 9,
                                               QStringLiteral("Recording…"), &window);
    auto* turning = new CaptureStatusIndicator(StatusGlyph::spinner, Palette::capturePurple(), 9,
                                               QStringLiteral("Refining…"), &window);
    // Children start at (0, 0). Moving these two keeps the three marks side by side, at 0, 20 and
    // 40.
    turning->move(20, 0);
    auto* lone = new CaptureSpinner(Palette::captureGreen(), 20, &window);
    lone->move(40, 0);
    // Construction alone must not start anything; being shown does.
    EXPECT_FALSE(running(pulsing->pulseAnimation())) << "never shown yet";
    EXPECT_FALSE(running(lone->turnAnimation()));

    window.show();
    EXPECT_TRUE(running(pulsing->pulseAnimation()));
    EXPECT_TRUE(running(turning->spinner()->turnAnimation()));
    EXPECT_TRUE(running(lone->turnAnimation()));

    // The panel closes (or the window is hidden): every animation stops.
    window.hide();
    // Hiding the window hides its children without their own hide() being called, and they have to
    // stop all the same.
    EXPECT_FALSE(running(pulsing->pulseAnimation()));
    EXPECT_FALSE(running(turning->spinner()->turnAnimation()));
    EXPECT_FALSE(running(lone->turnAnimation()));
    // Checked directly after hiding, with no time given for a settling animation: a hidden mark
    // rests at full strength.
    EXPECT_DOUBLE_EQ(pulsing->markOpacity(), 1.0);

    window.show();
    EXPECT_TRUE(running(pulsing->pulseAnimation()));
    EXPECT_TRUE(running(lone->turnAnimation()));

    // One indicator hidden on its own stops too, the others keep going.
    pulsing->hide();
    EXPECT_FALSE(running(pulsing->pulseAnimation()));
    EXPECT_TRUE(running(lone->turnAnimation()));
}

TEST(CaptureSpinner, TurnsOnceEveryNinetyHundredthsOfASecond) {
    MotionGuard motion(false);
    QWidget window;
    auto* spinner = new CaptureSpinner(Palette::capturePurple(), 13, &window);
    window.show();
    QVariantAnimation* turn = spinner->turnAnimation();
    ASSERT_TRUE(running(turn));
    EXPECT_EQ(turn->duration(), 900);
    // In Qt a loop count of -1 means the animation repeats until it is stopped.
    EXPECT_EQ(turn->loopCount(), -1);
    turn->setCurrentTime(450);
    // 450 of 900 ms is half a turn, 180 of 360 degrees.
    EXPECT_NEAR(spinner->angle(), 180.0, 1e-6) << "at a steady rate";
    EXPECT_EQ(spinner->size(), QSize(13, 13));

    // The arc: 72% of the circle is drawn, the gap is empty. At angle 0 the
    // arc runs clockwise from three o'clock, so the point just above three
    // o'clock lies in the gap and the bottom in the arc.
    turn->setCurrentTime(0);
    spinner->resize(40, 40);
    spinner->setDiameter(40);
    const QImage image = render(spinner);
    // The radius of the stroke's centre line. Taking the line width off the diameter keeps the
    // stroke inside the box; with a width of 2 it would be (40 - 2) / 2 = 19.
    const double r = (40 - CaptureSpinner::kLineWidth) / 2;
    auto at = [&](double degrees) {
        // Image rows count downwards, so growing angles run clockwise: 90 degrees gives (20, 20 +
        // r), the bottom of the circle.
        const double a = qDegreesToRadians(degrees);
        return pixel(image, int(20 + r * std::cos(a)), int(20 + r * std::sin(a))).alpha();
    };
    EXPECT_GT(at(90), 128) << "six o'clock is on the arc";
    // 72% of 360 is 259.2 degrees. 200 is a little past nine o'clock and well short of that end,
    // while 300 lies some 40 degrees into the gap, clear of softened stroke ends.
    EXPECT_GT(at(200), 128) << "nine o'clock is on the arc";
    EXPECT_LT(at(300), 20) << "the gap lies between 259° and 360°";
}

TEST(CaptureStatusIndicator, MinimisingTheWindowStopsAnimationsUntilItIsRestored) {
    MotionGuard motion(false);
    QWidget window;
    auto* pulsing = new CaptureStatusIndicator(StatusGlyph::pulsingDot, Palette::captureRed(), 9,
                                               QStringLiteral("Recording…"), &window);
    auto* turning = new CaptureStatusIndicator(StatusGlyph::spinner, Palette::capturePurple(), 9,
                                               QStringLiteral("Refining…"), &window);
    turning->move(20, 0);
    window.show();
    ASSERT_TRUE(running(pulsing->pulseAnimation()));
    // Checked at once: a virtual display without a window manager reports the
    // window back as restored on its next turn.
    window.setWindowState(Qt::WindowMinimized);
    // Stops the test here if the platform did not take the minimised state, since the checks below
    // would then say nothing about it.
    ASSERT_TRUE(window.isMinimized());
    // Qt still reports the widgets of a minimised window as visible, so show and hide events are
    // not enough: the indicator and its arc have to follow the window's state as well.
    EXPECT_FALSE(running(pulsing->pulseAnimation()));
    EXPECT_FALSE(running(turning->spinner()->turnAnimation()));
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(running(pulsing->pulseAnimation()));
    EXPECT_TRUE(running(turning->spinner()->turnAnimation()));
}
