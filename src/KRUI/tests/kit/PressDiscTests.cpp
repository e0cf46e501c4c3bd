// The player's ink, its round buttons and the press disc behind them.
#include "KitTestSupport.h"
#include "kit/PlayerButton.h"
#include "kit/PlayerInk.h"
#include "kit/PressDisc.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;

TEST(PlayerInk, IsWhiteInTheDarkAndBlackInTheLight) {
    const PlayerInk light = PlayerInk::of(palette(Look::light));
    const PlayerInk dark = PlayerInk::of(palette(Look::dark));
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(light.color().rgba(), qRgba(0, 0, 0, 255));
    EXPECT_EQ(dark.color().rgba(), qRgba(255, 255, 255, 255));
    // The argument is the ink's opacity: 0.87 of 255 is 221.85, rounded to 222.
    EXPECT_EQ(dark.color(0.87).alpha(), qRound(0.87 * 255));
    // The tolerance leaves room for rounding to 8 bits: 0.12 is 30.6 of 255, and 31 of 255 is
    // 0.1216.
    EXPECT_NEAR(light.discColor().alphaF(), 0.12, 0.003);
    EXPECT_NEAR(dark.discColor().alphaF(), 0.48, 0.003);
    // The disc stays black in the dark appearance, where the ink itself is white; rgb() leaves the
    // alpha out of the comparison.
    EXPECT_EQ(dark.discColor().rgb(), qRgb(0, 0, 0));
}

TEST(PressDisc, GrowsAndFadesInWhenPressedAndBackWhenReleased) {
    QWidget host;
    host.resize(40, 40);
    host.show();
    PressDisc disc(&host);
    EXPECT_EQ(disc.opacity(), 0.0);
    EXPECT_DOUBLE_EQ(disc.scale(), 0.9);

    // Pressing runs opacity from 0 to 1 and scale from 0.9 to 1.0 over 250 ms; releasing runs both
    // back in 200 ms.
    disc.update(true, PlayerInk{}.discColor());
    QVariantAnimation* a = disc.animation();
    ASSERT_EQ(a->state(), QAbstractAnimation::Running);
    EXPECT_EQ(a->duration(), 250);
    // Moving the animation's clock by hand makes the values exact and spares the test from waiting
    // in real time.
    a->setCurrentTime(125);
    EXPECT_NEAR(disc.opacity(), 0.5, 1e-6) << "ease-in-out is half way at half time";
    a->setCurrentTime(250);
    EXPECT_DOUBLE_EQ(disc.opacity(), 1.0);
    EXPECT_DOUBLE_EQ(disc.scale(), 1.0);

    // The same state again does not restart anything.
    disc.update(true, PlayerInk{}.discColor());
    // A restart would have put the clock back to the beginning.
    EXPECT_EQ(a->currentTime(), 250);

    disc.update(false, PlayerInk{}.discColor());
    ASSERT_EQ(a->state(), QAbstractAnimation::Running);
    EXPECT_EQ(a->duration(), 200);
    a->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(disc.opacity(), 0.0);
    EXPECT_DOUBLE_EQ(disc.scale(), 0.9);
}

TEST(PressDisc, RecoloursAtOnceAndSettlesWhenItsHostIsHidden) {
    QWidget host;
    host.resize(40, 40);
    host.show();
    PressDisc disc(&host);
    disc.update(true, PlayerInk{false}.discColor());
    // Stops part of the way through the 250 ms, where a restart and a jump to the end would both
    // change the progress.
    disc.animation()->setCurrentTime(60);
    const qreal midway = disc.progress();
    // The state is still pressed and only the colour differs, so the disc must take the new colour
    // and let the running animation be.
    disc.update(true, PlayerInk{true}.discColor());
    EXPECT_EQ(disc.color(), PlayerInk{true}.discColor()) << "a colour change applies at once";
    EXPECT_DOUBLE_EQ(disc.progress(), midway) << "without touching the animation";

    host.hide();
    EXPECT_NE(disc.animation()->state(), QAbstractAnimation::Running);
    // Hiding ends the animation at its target, not where it happened to be: the disc is pressed,
    // so progress goes to 1.
    EXPECT_DOUBLE_EQ(disc.progress(), 1.0);
    disc.update(false, PlayerInk{}.discColor());
    EXPECT_DOUBLE_EQ(disc.progress(), 0.0) << "a hidden host does not animate";
}

TEST(PlayerButton, ShowsTheDiscWhilePressedAndItsGlyphAtEightySevenPercent) {
    QWidget window;
    window.setPalette(palette(Look::light));
    // The window owns the button. The requested side of 31 is raised to the minimum of 32.
    auto* button = new PlayerButton(QStringLiteral("gobackward.15"), 31, 22, &window);
    window.show();
    EXPECT_EQ(button->size(), QSize(32, 32)) << "at least 32 x 32";
    EXPECT_DOUBLE_EQ(button->glyphStrength(), 0.87);
    const QImage released = render(button);
    // This point lies near the left edge at half height, 14 pixels from the centre: outside the
    // glyph, but within the full disc's radius of 16. The same spot therefore shows whether the
    // disc is drawn and whether the whole frame takes clicks.
    EXPECT_EQ(pixel(released, 2, 16).alpha(), 0) << "no disc while released";

    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 16));
    EXPECT_TRUE(button->pressDisc()->isPressed());
    // Brings the disc to full size and opacity before rendering; otherwise the alpha would depend
    // on how far the animation had got.
    button->pressDisc()->animation()->setCurrentTime(250);
    const QImage pressed = render(button);
    // A fully opaque disc still has the light ink's alpha of 0.12, about 31 of 255.
    EXPECT_NEAR(pixel(pressed, 2, 16).alpha(), 0.12 * 255, 2) << "the disc behind the glyph";
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 16));
    EXPECT_EQ(clicks.count(), 1) << "a click outside the glyph, inside the frame, presses it";
    EXPECT_FALSE(button->pressDisc()->isPressed());

    button->setEnabled(false);
    // Disabled, the glyph drops to 0.4 of its usual strength: 0.87 times 0.4 is 0.348.
    EXPECT_NEAR(button->glyphStrength(), 0.348, 1e-9);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(PlayerButton, FollowsTheAppearanceAtOnce) {
    QWidget window;
    window.setPalette(palette(Look::light));
    auto* button = new PlayerButton(QStringLiteral("play.fill"), 40, 26, &window);
    window.show();
    EXPECT_EQ(button->size(), QSize(40, 40));
    // Finds the glyph's colour as that of its most opaque pixel, because antialiased edge pixels
    // have a lower alpha than the ink. If nothing is drawn, no pixel exceeds 0 and the result is
    // an invalid colour.
    auto glyphInk = [&] {
        const QImage image = render(button);
        int best = 0;
        QColor ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pixel(image, x, y).alpha() > best) {
                    best = pixel(image, x, y).alpha();
                    ink = pixel(image, x, y);
                }
        return ink;
    };
    EXPECT_TRUE(near(glyphInk(), PlayerInk{false}.color(0.87), 2));
    // The palette is set on the window alone and reaches the button by inheritance. No events are
    // processed before the next render, so the button may not rely on a later update.
    window.setPalette(palette(Look::dark));
    EXPECT_TRUE(near(glyphInk(), PlayerInk{true}.color(0.87), 2));
    // The disc is recoloured although the button is not pressed, so the next press starts in the
    // right colour.
    EXPECT_EQ(button->pressDisc()->color(), PlayerInk{true}.discColor());
}
