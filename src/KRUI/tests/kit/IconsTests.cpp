// The bundled symbol table: every symbol the views name exists, draws inside
// its square, cuts its knock-outs, and takes its colour when drawn.
#include "KitTestSupport.h"
#include "kit/Icons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kr::ui;
using kr::test::kit::Look;

namespace {

// Every symbol name the interface's views use.
const QStringList& symbolsInUse() {
    // Built on the first call and kept until the program ends, so returning a reference is sound.
    // The tests know only the names listed here: a view that starts to use another symbol needs it
    // added, or its absence from the bundle goes unnoticed.
    static const QStringList names = {"arrow.down.circle",
                                      "arrow.down.doc",
                                      "arrow.up.doc",
                                      "arrow.uturn.backward",
                                      "captions.bubble",
                                      "checkmark",
                                      "checkmark.circle",
                                      "checkmark.circle.fill",
                                      "chevron.down",
                                      "chevron.up",
                                      "doc.on.doc",
                                      "doc.text",
                                      "exclamationmark.circle.fill",
                                      "exclamationmark.triangle.fill",
                                      "gearshape",
                                      "gobackward.15",
                                      "goforward.15",
                                      "hand.raised",
                                      "info.circle",
                                      "lock.shield",
                                      "magnifyingglass",
                                      "mic",
                                      "pause.fill",
                                      "pencil",
                                      "play.fill",
                                      "power",
                                      "record.circle",
                                      "rectangle.bottomthird.inset.filled",
                                      "sparkles",
                                      "speaker.wave.2",
                                      "square.and.arrow.up",
                                      "stop.circle",
                                      "stop.fill",
                                      "trash",
                                      "trash.fill",
                                      "tray",
                                      "tray.and.arrow.down.fill",
                                      "tray.full",
                                      "tray.full.fill",
                                      "waveform",
                                      "waveform.circle.fill",
                                      "waveform.slash",
                                      "xmark.bin",
                                      "xmark.circle.fill"};
    return names;
}

// Takes a position as fractions of the image, so the sample points don't depend on the mask's
// size: 0.5 of 96 is pixel 48. Both fractions must stay below 1, as 1.0 would give the column or
// row just past the edge. Only alpha is read, since that is where a mask holds its coverage.
int coverageAt(const QImage& mask, double fx, double fy) {
    return qAlpha(mask.pixel(int(fx * mask.width()), int(fy * mask.height())));
}

} // namespace

TEST(Icons, EverySymbolInUseIsBundledAndDrawsInsideItsSquare) {
    QStringList missing;
    for (const QString& name : symbolsInUse()) {
        // Missing names are collected instead of ending the test, so one run reports them
        // together. Skipping the rest of the loop keeps a missing symbol from also failing the
        // drawing checks.
        if (!Icons::contains(name)) {
            missing << name;
            continue;
        }
        const QImage mask = Icons::mask(name, QSize(48, 48)).convertToFormat(QImage::Format_ARGB32);
        // "ink" counts pixels that are more than half covered. "edge" counts pixels of the
        // outermost rows and columns with an alpha above 8, so a very faint trace of smoothing
        // there is still accepted.
        int ink = 0, edge = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const int a = qAlpha(mask.pixel(x, y));
                ink += a > 128;
                if ((x == 0 || y == 0 || x == mask.width() - 1 || y == mask.height() - 1) && a > 8)
                    ++edge;
            }
        // 48 * 48 / 20 is 115 in whole numbers, so a symbol has to cover at least 116 pixels,
        // about 5% of its square. This catches files that load but draw next to nothing.
        EXPECT_GT(ink, 48 * 48 / 20) << name.toStdString() << " draws almost nothing";
        EXPECT_EQ(edge, 0) << name.toStdString() << " is cut off at the edge of its square";
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
    // The table holds exactly the bundled files, and the names in use are among them.
    for (const QString& name : symbolsInUse())
        EXPECT_TRUE(Icons::names().contains(name)) << name.toStdString();
}

TEST(Icons, UnknownNamesGiveNullIcons) {
    EXPECT_FALSE(Icons::contains(QStringLiteral("no.such.symbol")));
    // A null name has to be answered like an unknown one.
    EXPECT_FALSE(Icons::contains(QString()));
    EXPECT_TRUE(Icons::get(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(Icons::pixmap(QStringLiteral("no.such.symbol"), {16, 16}, Qt::red).isNull());
    // The counterpart to the checks above: a known name gives a usable icon, so they can't pass
    // merely because get() returns null for everything.
    EXPECT_FALSE(Icons::get(QStringLiteral("waveform")).isNull());
}

TEST(Icons, FilledSymbolsCutTheirInnerMarkOut) {
    struct Case {
        const char* name;
        double x, y;   // a point on the inner mark
        double fx, fy; // a point on the filled shape, off the mark
    };
    // The points are written in 24ths of the square. The first two numbers must hit the cut-out
    // mark and the last two the surrounding shape, so a redrawn symbol may need new points here.
    const Case cases[] = {
        {"checkmark.circle.fill", 11.0 / 24, 15.0 / 24, 12.0 / 24, 4.0 / 24},
        {"xmark.circle.fill", 0.5, 0.5, 0.5, 4.0 / 24},
        {"exclamationmark.circle.fill", 0.5, 10.0 / 24, 5.0 / 24, 0.5},
        {"waveform.circle.fill", 0.5, 0.5, 0.5, 3.5 / 24},
    };
    for (const Case& c : cases) {
        // At 96 pixels one 24th is 4 pixels wide, which keeps the samples away from smoothed edges
        // even on thin marks. 4.0 / 24, for instance, falls at about pixel 16.
        const QImage mask =
            Icons::mask(c.name, QSize(96, 96)).convertToFormat(QImage::Format_ARGB32);
        // The limits of 10 and 245 out of 255 ask for practically empty and practically solid. A
        // mark painted on top of the shape instead of being cut out would leave the alpha high and
        // fail here.
        EXPECT_LT(coverageAt(mask, c.x, c.y), 10) << c.name << ": the mark is not cut out";
        EXPECT_GT(coverageAt(mask, c.fx, c.fy), 245) << c.name << ": the shape is not filled";
    }
}

TEST(Icons, TintedSymbolsTakeTheirColourAndFollowThePalette) {
    const QColor tint = QColor::fromRgbF(0.9f, 0.3f, 0.24f);
    const QImage tinted = Icons::pixmap(QStringLiteral("stop.fill"), {24, 24}, tint)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    // (12, 12) is the middle of the symbol, which must have the tint. The corner at (1, 1) must
    // stay transparent, which shows that the colour goes only where the symbol is and doesn't fill
    // the square.
    EXPECT_TRUE(kr::test::kit::near(QColor::fromRgba(tinted.pixel(12, 12)), tint, 1));
    EXPECT_EQ(qAlpha(tinted.pixel(1, 1)), 0);

    // Twice the pixels at a ratio of two, for sharp symbols on dense screens.
    const QPixmap dense = Icons::pixmap(QStringLiteral("stop.fill"), {24, 24}, tint, 2.0);
    // 24 * 2.0 gives 48 real pixels, while the size in device-independent units remains 48 / 2 =
    // 24, so the symbol takes up the same room in a layout.
    EXPECT_EQ(dense.size(), QSize(48, 48));
    EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(24, 24));

    // Without a tint the symbol is drawn in the window text of the palette of
    // the moment, so it follows a switch between light and dark.
    const QPalette before = QApplication::palette();
    // Made once, before either palette is set, and used for both. A colour fixed at creation, or a
    // pixmap kept from the light round, would show up as the wrong colour in the dark one.
    const QIcon icon = Icons::get(QStringLiteral("stop.fill"));
    for (const Look look : {Look::light, Look::dark}) {
        QApplication::setPalette(kr::test::kit::palette(look));
        const QImage drawn = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor expected = kr::test::kit::palette(look).color(QPalette::WindowText);
        EXPECT_TRUE(kr::test::kit::near(QColor::fromRgba(drawn.pixel(12, 12)), expected, 1))
            << kr::test::kit::lookName(look);
        // The disabled form has to take its colour from the palette's Disabled group, not from a
        // faded copy of the normal drawing.
        const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(kr::test::kit::near(
            QColor::fromRgba(disabled.pixel(12, 12)),
            kr::test::kit::palette(look).color(QPalette::Disabled, QPalette::WindowText), 1))
            << kr::test::kit::lookName(look);
    }
    // The palette belongs to the whole application, so it is put back for the tests that run after
    // this one. The EXPECT checks above don't leave the function when they fail, so this line is
    // still reached; an ASSERT in the loop would skip it.
    QApplication::setPalette(before);
}
