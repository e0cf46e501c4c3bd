// The capsule capture button: its size, colour, inert state and hit area.
#include "KitTestSupport.h"
#include "kit/CaptureButton.h"
#include "kit/Palette.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;

namespace {

// The bounding box of the white label inside a rendered button.
QRect labelInk(const QImage& image) {
    // A default QRect is null, and uniting it with a pixel gives just that pixel, so the box grows
    // from the first match. With no match it stays null, which the isEmpty() assertion below
    // catches.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as label only if it is nearly opaque and above 235 in red, green and
            // blue alike. One lower channel is enough to rule out the tinted capsule, and blended
            // glyph edges drop out too.
            const QColor c = pixel(image, x, y);
            if (c.alpha() > 200 && c.red() > 235 && c.green() > 235 && c.blue() > 235)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Takes the widget's own font and changes only the weight, so the expected height follows whatever
// font the machine supplies instead of a fixed number.
QFontMetrics mediumMetrics(const QWidget& w) {
    QFont f = w.font();
    f.setWeight(QFont::Medium);
    return QFontMetrics(f);
}

} // namespace

TEST(CaptureButton, HugsItsLabelWithFourteenAndSixPointsOfPadding) {
    CaptureButton button(QStringLiteral("Start Capture"), QStringLiteral("record.circle"),
                         Palette::captureGreen());
    const QSize hint = button.sizeHint();
    // With a label height of 16, for example, the hint must be 28.
    EXPECT_EQ(hint.height(), mediumMetrics(button).height() + 12)
        << "natural height: the label's plus 6 above and below";
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    button.resize(hint);
    const QRect ink = labelInk(render(&button));
    ASSERT_FALSE(ink.isEmpty());
    // Symbol and title sit 14 points from each end (the glyphs' own side
    // bearings aside), centred.
    const int left = ink.left(), right = hint.width() - 1 - ink.right();
    // QRect::right() is the last inked column, hence the "- 1" in the right margin: in a width of
    // 120 with ink up to column 105, 14 columns stay empty. The range of 14 to 19 leaves five
    // pixels for side bearings.
    EXPECT_GE(left, 14);
    EXPECT_LE(left, 19);
    EXPECT_GE(right, 14);
    EXPECT_LE(right, 19);
    EXPECT_NEAR(left, right, 3);

    // A container's fixed capsule height replaces the natural one.
    button.setCapsuleHeight(30);
    EXPECT_EQ(button.sizeHint().height(), 30);
    EXPECT_EQ(button.sizeHint().width(), hint.width());
    // Clearing the height must bring back the whole original hint, so the button may not overwrite
    // its natural size when a capsule height is set.
    button.setCapsuleHeight(std::nullopt);
    EXPECT_EQ(button.sizeHint(), hint);
}

TEST(CaptureButton, FillWidthButtonsShareTheirRowEqually) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The titles differ in length, so equal widths can't come from the size hints; they have to
    // come from the fill-width flag, the last argument. Adding the buttons to the layout makes
    // them children of the row, which deletes them.
    auto* pause = new CaptureButton(QStringLiteral("Pause"), QStringLiteral("pause.fill"),
                                    Palette::captureYellow(), true);
    auto* stop = new CaptureButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"),
                                   Palette::captureRed(), true);
    layout->addWidget(pause);
    layout->addWidget(stop);
    row.resize(400, 40);
    row.show();
    // Forces the layout to run now rather than when a later layout event is processed; the widths
    // read next depend on it.
    layout->activate();
    EXPECT_EQ(pause->width(), stop->width());
    // The 8 is the spacing set above: 400 - 8 leaves 392, or 196 for each button.
    EXPECT_EQ(pause->width() + stop->width() + 8, 400);
}

TEST(CaptureButton, FillsItsCapsuleWithItsTintAndFadesWhenInert) {
    struct Case {
        const char* name;
        QColor tint;
        bool inert;
        int alpha;
    };
    const Case cases[] = {
        {"active green", Palette::captureGreen(), false, 255},
        {"active red", Palette::captureRed(), false, 255},
        {"inert green at 70%", Palette::captureGreen(), true, qRound(0.7 * 255)},
        {"inert orange at 70%", Palette::permissionOrange(), true, qRound(0.7 * 255)},
    };
    for (const Case& c : cases) {
        CaptureButton button(QStringLiteral("Save"), QStringLiteral("tray.and.arrow.down.fill"),
                             c.tint, false, c.inert);
        // The button is in no layout, so it has to be given its natural size by hand before it is
        // rendered.
        button.resize(button.sizeHint());
        const QImage image = render(&button);
        // In the padding, left of the symbol, on the capsule's centre line.
        QColor expected = c.tint;
        expected.setAlpha(c.alpha);
        // Column 8 lies within the 14 points of padding, so no glyph can colour the sample. For
        // the inert cases 0.7 * 255 is about 178.5, and the tolerance of 2 absorbs the rounding.
        EXPECT_TRUE(near(pixel(image, 8, image.height() / 2), expected, 2))
            << c.name << ": "
            << pixel(image, 8, image.height() / 2).name(QColor::HexArgb).toStdString();
        // The capsule's rounded ends leave the corners empty.
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0) << c.name;
    }
}

TEST(CaptureButton, TheWholeCapsuleTakesClicksUnlessInert) {
    CaptureButton button(QStringLiteral("Stop"), QStringLiteral("stop.fill"),
                         Palette::captureRed());
    button.resize(button.sizeHint());
    button.show();
    // The spy's count is cumulative. An unchanged number after a later click therefore means that
    // this click was ignored.
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // In the padding, outside glyph and text.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
    EXPECT_EQ(clicks.count(), 1);
    // Outside the rounded end, in the widget's corner.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    // The hit area is the capsule, not the widget's rectangle. At a height of 28 the left end has
    // its centre at (14, 14) and a radius of 14: (6, 14) is 8 away and hits, (1, 1) is about 18
    // away and misses.
    EXPECT_EQ(clicks.count(), 1);
    // The keyboard presses it too.
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);

    button.setInert(true);
    EXPECT_TRUE(button.isInert());
    // Three routes are tried: the mouse in the middle of the capsule, the keyboard, and click().
    // The last one reaches the button without any input event, so filtering events alone would not
    // keep the count at 2.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, button.height() / 2));
    QTest::keyClick(&button, Qt::Key_Space);
    button.click();
    EXPECT_EQ(clicks.count(), 2) << "an inert button does nothing";
}

TEST(CaptureButton, ShowsAndSpeaksTheTitleAsGiven) {
    CaptureButton button(QStringLiteral("Grant Permission…"),
                         QStringLiteral("exclamationmark.circle.fill"),
                         Palette::permissionOrange());
    EXPECT_EQ(button.title(), QStringLiteral("Grant Permission…"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Grant Permission…"));
    // The accessible name has to follow a later title change, not just the title given to the
    // constructor.
    button.setTitle(QStringLiteral("Start Capture"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Start Capture"));
}
