// The named colours, the dark-appearance switch, and the reduce-motion switch.
#include "KRTestSupport.h"
#include "KitTestSupport.h"
#include "kit/Palette.h"
#include "kit/ReduceMotion.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr::ui;
using kr::test::kit::Look;

namespace {

// Lets the tables use plain double literals, as QColor::fromRgbF takes floats in Qt 6.
QColor srgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

TEST(Palette, NamedColoursHaveTheirComponentsInBothAppearances) {
    struct Case {
        const char* name;
        QColor light;
        QColor dark;
        QColor expectedLight;
        QColor expectedDark;
    };
    const QPalette light = kr::test::kit::palette(Look::light);
    const QPalette dark = kr::test::kit::palette(Look::dark);
    // Colours that take no palette appear in both columns with the same expected value; the last
    // two rows are asked for once per palette and have to differ.
    const Case cases[] = {
        {"permissionOrange", Palette::permissionOrange(), Palette::permissionOrange(),
         srgb(1.0, 0.58, 0.0), srgb(1.0, 0.58, 0.0)},
        {"captureGreen", Palette::captureGreen(), Palette::captureGreen(), srgb(0.2, 0.78, 0.35),
         srgb(0.2, 0.78, 0.35)},
        {"captureYellow", Palette::captureYellow(), Palette::captureYellow(), srgb(0.97, 0.72, 0.1),
         srgb(0.97, 0.72, 0.1)},
        {"captureRed", Palette::captureRed(), Palette::captureRed(), srgb(0.9, 0.3, 0.24),
         srgb(0.9, 0.3, 0.24)},
        {"capturePurple", Palette::capturePurple(), Palette::capturePurple(), srgb(0.58, 0.35, 0.9),
         srgb(0.58, 0.35, 0.9)},
        {"captureLabel", Palette::captureLabel(), Palette::captureLabel(), QColor(Qt::white),
         QColor(Qt::white)},
        {"refinedGreen", Palette::refinedGreen(light), Palette::refinedGreen(dark),
         srgb(0.09, 0.47, 0.2), srgb(0.34, 0.84, 0.45)},
        {"draftYellow", Palette::draftYellow(light), Palette::draftYellow(dark),
         srgb(0.52, 0.37, 0.0), srgb(0.98, 0.8, 0.28)},
    };
    for (const Case& c : cases) {
        // Compared as 8-bit channels, so differences smaller than one step of 255 do not count:
        // 0.58 becomes 147.9 and is rounded to 148 on both sides.
        EXPECT_EQ(c.light.rgba(), c.expectedLight.rgba()) << c.name << " light";
        EXPECT_EQ(c.dark.rgba(), c.expectedDark.rgba()) << c.name << " dark";
        EXPECT_EQ(c.light.alpha(), 255) << c.name;
    }
}

TEST(Palette, AppearanceIsDarkWhenTheWindowColourIsDark) {
    struct Case {
        const char* name;
        QPalette palette;
        bool dark;
    };
    QPalette invalid;
    // A default QColor is invalid but still reports black components, so judging by the components
    // alone would call this palette dark.
    invalid.setColor(QPalette::Active, QPalette::Window, QColor());
    // A QPalette built from a single colour uses it as the window colour too. The two greys sit on
    // either side of the threshold: 127 of 255 is 0.498 and reads as dark, 128 is 0.502 and reads
    // as light.
    const Case cases[] = {
        {"light desktop", kr::test::kit::palette(Look::light), false},
        {"dark desktop", kr::test::kit::palette(Look::dark), true},
        {"mid grey just below half", QPalette(QColor(127, 127, 127)), true},
        {"mid grey at half", QPalette(QColor(128, 128, 128)), false},
        {"no window colour reads as light", invalid, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Palette::isDark(c.palette), c.dark) << c.name;
}

TEST(ReduceMotion, FollowsTheDesktopSettingLive) {
    ReduceMotion motion(ReduceMotion::Store::memory);
    if (!motion.hasDesktopSetting())
        GTEST_SKIP() << "the desktop interface schema is not installed here";
    EXPECT_FALSE(motion.isOn()) << "animations are on by default";
    QSignalSpy changes(&motion, &ReduceMotion::changed);
    motion.setDesktopAnimationsEnabled(false);
    // The desktop's change may arrive through the event loop, so the test waits up to two seconds
    // for it instead of reading the state straight away.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return changes.count() == 1; }, 2000));
    // The signal carries the new reduce-motion state, which is the opposite of the animations
    // setting: animations off means true.
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(motion.isOn());

    // An override wins over the desktop, and says so only when the outcome
    // changes.
    motion.setOverride(true);
    // Desktop animations are already off, so forcing reduced motion leaves the outcome at true and
    // the count at 1.
    EXPECT_EQ(changes.count(), 1);
    motion.setOverride(false);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(motion.isOn());
    // Clearing the override hands the decision back to the desktop, where animations are still
    // off, so the outcome goes from false to true and is signalled a third time.
    motion.setOverride(std::nullopt);
    EXPECT_TRUE(motion.isOn());
    EXPECT_EQ(changes.count(), 3);

    motion.setDesktopAnimationsEnabled(true);
    // The spy keeps adding up over the whole test, hence 4 for this one change.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return changes.count() == 4; }, 2000));
    EXPECT_FALSE(motion.isOn());
}
