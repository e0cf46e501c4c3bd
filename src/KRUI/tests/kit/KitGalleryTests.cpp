// The kit's gallery: every widget in every state, drawn under a light and a
// dark palette, with the pixels the widgets promise checked on the way. Set
// KR_GALLERY_DIR to a folder to get the sheets as PNG files.
#include "KitTestSupport.h"
#include "kit/CaptureButton.h"
#include "kit/CaptureSpinner.h"
#include "kit/CaptureStatusIndicator.h"
#include "kit/Icons.h"
#include "kit/ImportProgressIndicator.h"
#include "kit/InputLevelMeter.h"
#include "kit/InputLevelRow.h"
#include "kit/Palette.h"
#include "kit/PlayerButton.h"
#include "kit/PressDisc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kr::ui;
using namespace kr::test::kit;

namespace {

constexpr Look looks[] = {Look::light, Look::dark};

// A row of widgets, left-aligned, the way a toolbar or panel holds them.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 8, int width = -1) {
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    if (width < 0)
        layout->addStretch(1);
    else
        host->setFixedWidth(width);
    return host;
}

QLabel* text(const QString& s) {
    return new QLabel(s);
}

// Colour swatches of the palette under the widget's own appearance.
class Swatches final : public QWidget {
public:
    // The width is eight swatches at a step of 96. It has to change along with the colour list in
    // paintEvent and the step used there, or the last swatches are cut off.
    Swatches() { setMinimumSize(8 * 96, 58); }

protected:
    // The last two colours are worked out from the widget's palette at paint time, so they follow
    // the sheet's look. The first six take no palette and are the same on both sheets.
    void paintEvent(QPaintEvent*) override {
        const std::pair<const char*, QColor> colours[] = {
            {"permissionOrange", Palette::permissionOrange()},
            {"captureGreen", Palette::captureGreen()},
            {"captureYellow", Palette::captureYellow()},
            {"captureRed", Palette::captureRed()},
            {"capturePurple", Palette::capturePurple()},
            {"captureLabel", Palette::captureLabel()},
            {"refinedGreen", Palette::refinedGreen(palette())},
            {"draftYellow", Palette::draftYellow(palette())},
        };
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() - 2);
        p.setFont(f);
        int x = 0;
        for (const auto& [name, colour] : colours) {
            p.setPen(QPen(palette().color(QPalette::Mid), 1));
            p.setBrush(colour);
            // The half-pixel offset puts the one-pixel outline on whole pixels, so it isn't
            // smeared over two by antialiasing. Each swatch is 88 wide in a step of 96, which
            // leaves a gap of about 8.
            p.drawRoundedRect(QRectF(x + 0.5, 0.5, 88, 32), 6, 6);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(x, 36, 92, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(name));
            x += 96;
        }
    }
};

// Every bundled symbol at two sizes in the window text colour, named.
class SymbolSheet final : public QWidget {
public:
    SymbolSheet() {
        // Adding kColumns - 1 before dividing rounds the row count up, so a last row that is only
        // partly filled still gets its height: 13 names give 18 / 6 = 3 rows. The row height of 58
        // is used again in paintEvent and must stay the same in both.
        const int rows = (int(Icons::names().size()) + kColumns - 1) / kColumns;
        setMinimumSize(kColumns * kCell, rows * 58);
    }

protected:
    static constexpr int kColumns = 6;
    static constexpr int kCell = 190;

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() - 2.5);
        p.setFont(f);
        const QColor ink = palette().color(QPalette::WindowText);
        // The sheet is written at twice the size. Asking the painter for its pixel ratio lets the
        // symbols be made at that resolution instead of being scaled up.
        const qreal dpr = Icons::pixelRatio(p);
        int i = 0;
        for (const QString& name : Icons::names()) {
            // Symbols fill the grid row by row: index 7 goes to column 1 of row 1, at x = 190 and
            // y = 58. The small symbol sits 4 lower, which centres its 16 pixels against the 24 of
            // the large one.
            const int x = (i % kColumns) * kCell, y = (i / kColumns) * 58;
            p.drawPixmap(x, y + 4, Icons::pixmap(name, {16, 16}, ink, dpr));
            p.drawPixmap(x + 24, y, Icons::pixmap(name, {24, 24}, ink, dpr));
            p.setPen(ink);
            p.drawText(QRect(x, y + 28, kCell - 6, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
            ++i;
        }
    }
};

// One button of the gallery. The title is read as UTF-8 because some titles contain an ellipsis;
// caption and symbol are read as Latin-1 and must stay plain.
struct ButtonState {
    const char* caption;
    const char* title;
    const char* symbol;
    QColor tint;
    bool inert;
};

const std::vector<ButtonState>& buttonStates() {
    // The list is static, so its elements keep their addresses for the whole run. The button test
    // relies on this when it stores pointers to them.
    static const std::vector<ButtonState> states = {
        {"ready", "Start Capture", "record.circle", Palette::captureGreen(), false},
        {"import being prepared", "Start Capture", "record.circle", Palette::captureGreen(), true},
        {"recording", "Pause", "pause.fill", Palette::captureYellow(), false},
        {"paused", "Resume", "play.fill", Palette::captureGreen(), false},
        {"stop", "Stop", "stop.fill", Palette::captureRed(), false},
        {"refine running", "Stop Refining", "stop.fill", Palette::capturePurple(), false},
        {"unsaved, briefing drafting", "Save", "tray.and.arrow.down.fill", Palette::captureGreen(),
         true},
        {"discard", "Discard", "trash.fill", Palette::captureRed(), false},
        {"consent missing", "Review Terms", "doc.text", Palette::permissionOrange(), false},
        {"permission missing", "Grant Permission…", "exclamationmark.circle.fill",
         Palette::permissionOrange(), false},
        {"unsaved session (panel)", "Review Unsaved Session", "tray.full.fill",
         Palette::permissionOrange(), false},
    };
    return states;
}

} // namespace

TEST(KitGallery, CaptureButtonsInEveryStateHaveTheirColourAndInertStrength) {
    for (const Look look : looks) {
        GallerySheet sheet(QStringLiteral("capture-buttons"), look);
        // Keeps each state with its button for the pixel checks after the sheet is written. The
        // buttons belong to the sheet's window, so the pointers hold until the sheet goes out of
        // scope at the end of this pass.
        std::vector<std::pair<const ButtonState*, CaptureButton*>> shown;
        for (const ButtonState& s : buttonStates()) {
            auto* b = new CaptureButton(QString::fromUtf8(s.title), QString::fromLatin1(s.symbol),
                                        s.tint, false, s.inert);
            sheet.add(QString::fromLatin1(s.caption), row({b}));
            shown.emplace_back(&s, b);
        }
        // The toolbar's pair: 30 points high, sharing the row.
        auto* pause = new CaptureButton(QStringLiteral("Pause"), QStringLiteral("pause.fill"),
                                        Palette::captureYellow(), true);
        auto* stop = new CaptureButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"),
                                       Palette::captureRed(), true);
        pause->setCapsuleHeight(30);
        stop->setCapsuleHeight(30);
        // 300 less the spacing of 8 leaves 292, so two buttons that share the row equally are 146
        // wide each. The width comparison at the end of the loop depends on this fixed width.
        sheet.add(QStringLiteral("toolbar pair, fill width, 30 pt"), row({pause, stop}, 8, 300));
        sheet.show();
        sheet.write();

        for (const auto& [state, button] : shown) {
            const QImage image = render(button);
            QColor expected = state->tint;
            // An inert button keeps its tint and only loses strength. 0.7 of 255 is 178.5, and the
            // tolerance of 2 accepts it rounded either way.
            expected.setAlpha(state->inert ? qRound(0.7 * 255) : 255);
            // The sample has to hit plain fill, so it is taken near the left end at middle height,
            // away from the symbol and title. The render starts from a transparent image, so the
            // alpha read here is the button's own and not mixed with the sheet.
            EXPECT_TRUE(near(pixel(image, 8, image.height() / 2), expected, 2))
                << state->caption << " in " << lookName(look);
        }
        EXPECT_EQ(pause->height(), 30);
        EXPECT_EQ(pause->width(), stop->width());
    }
}

TEST(KitGallery, StatusMarksPulseAndHoldTheirBox) {
    // Turns reduced motion off for the whole test, whatever the desktop is set to, because the
    // checks need a running pulse. The guard must outlive the loop; it restores the earlier
    // setting when the test ends.
    MotionGuard motion(false);
    for (const Look look : looks) {
        GallerySheet sheet(QStringLiteral("status-indicator"), look);
        auto mark = [](StatusGlyph glyph, QColor colour, int size, const char* label) {
            return new CaptureStatusIndicator(glyph, colour, size, QString::fromUtf8(label));
        };
        auto* recording = mark(StatusGlyph::pulsingDot, Palette::captureRed(), 9, "Recording…");
        auto* faded = mark(StatusGlyph::pulsingDot, Palette::captureRed(), 9, "Recording…");
        auto* paused = mark(StatusGlyph::pauseBars, Palette::captureYellow(), 9, "Paused");
        auto* starting = mark(StatusGlyph::spinner, Palette::captureGreen(), 9, "Initializing…");
        auto* refining = mark(StatusGlyph::spinner, Palette::capturePurple(), 9, "Refining…");
        // The grey is taken from the look's palette directly, since the mark is created before it
        // has a sheet to inherit colours from. The same value is compared with the rendered pixel
        // later.
        const QColor idleGrey = Palette::secondaryLabel(palette(look));
        auto* idle = mark(StatusGlyph::dot, idleGrey, 9, "Idle");
        auto* degraded = mark(StatusGlyph::dot, Palette::captureYellow(), 9, "Reconnecting audio…");
        sheet.add(QStringLiteral("recording (pulse at 0 s)"),
                  row({recording, text("Recording…")}, 6));
        sheet.add(QStringLiteral("recording (pulse at 1.4 s)"),
                  row({faded, text("Recording…")}, 6));
        sheet.add(QStringLiteral("paused"), row({paused, text("Paused")}, 6));
        sheet.add(QStringLiteral("initializing"), row({starting, text("Initializing…")}, 6));
        sheet.add(QStringLiteral("refining"), row({refining, text("Refining…")}, 6));
        sheet.add(QStringLiteral("idle"), row({idle, text("Idle")}, 6));
        sheet.add(QStringLiteral("degraded"), row({degraded, text("Reconnecting audio…")}, 6));
        auto* big = mark(StatusGlyph::pulsingDot, Palette::captureRed(), 14, "Recording…");
        auto* bigPause = mark(StatusGlyph::pauseBars, Palette::captureYellow(), 14, "Paused");
        auto* bigSpin = mark(StatusGlyph::spinner, Palette::capturePurple(), 14, "Refining…");
        sheet.add(QStringLiteral("size 14"), row({big, bigPause, bigSpin}, 10));
        sheet.show();
        // Each animation is moved to a chosen moment, so the sheet shows the same frames on each
        // run. This comes after show() and directly before write(), with no event processing in
        // between that could advance them.
        faded->pulseAnimation()->setCurrentTime(1400);
        starting->spinner()->turnAnimation()->setCurrentTime(300);
        refining->spinner()->turnAnimation()->setCurrentTime(600);
        bigSpin->spinner()->turnAnimation()->setCurrentTime(150);
        sheet.write();

        // A mark of size 9 takes a box of 13, whatever its glyph, so the text beside it doesn't
        // move when the state changes.
        for (CaptureStatusIndicator* m :
             {recording, faded, paused, starting, refining, idle, degraded})
            EXPECT_EQ(m->size(), QSize(13, 13));
        // Renders the mark alone on a transparent background, so the alpha at its centre is that
        // of the glyph itself.
        auto centre = [](CaptureStatusIndicator* m) {
            const QImage image = render(m);
            return pixel(image, image.width() / 2, image.height() / 2);
        };
        // The pulse begins at full strength and is down to 0.2 opacity at 1.4 s. This mark is put
        // back to its start before sampling; the faded one still stands at the 1400 ms set before
        // the sheet was written.
        recording->pulseAnimation()->setCurrentTime(0);
        EXPECT_TRUE(near(centre(recording), Palette::captureRed(), 2)) << lookName(look);
        QColor fadedRed = Palette::captureRed();
        fadedRed.setAlphaF(0.2f);
        EXPECT_TRUE(near(centre(faded), fadedRed, 2)) << lookName(look);
        EXPECT_TRUE(near(centre(idle), idleGrey, 2)) << lookName(look);

        // The panel closes: nothing keeps animating behind it.
        sheet.window()->hide();
        EXPECT_EQ(recording->pulseAnimation()->state(), QAbstractAnimation::Stopped);
        EXPECT_EQ(refining->spinner()->turnAnimation()->state(), QAbstractAnimation::Stopped);
    }
}

TEST(KitGallery, ImportProgressInFullAndCompactForms) {
    for (const Look look : looks) {
        GallerySheet sheet(QStringLiteral("import-progress"), look);
        // The fraction is set before the indicator has a parent. The state must survive being
        // placed in a row and shown with the sheet, which the visibility checks at the end
        // confirm.
        auto progress = [](bool compact, std::optional<double> f) {
            auto* p = new ImportProgressIndicator(compact);
            p->setFraction(f);
            return p;
        };
        // With no fraction the indicator should leave no gap, so the bar character after it makes
        // any leftover space visible on the sheet.
        auto* none = progress(false, std::nullopt);
        sheet.add(QStringLiteral("no import / finishing"), row({text("Idle"), none, text("|")}, 6));
        sheet.add(QStringLiteral("full, 0%"),
                  row({text("Importing…"), progress(false, 0.0), text("00:00")}, 6));
        sheet.add(QStringLiteral("full, 42%"),
                  row({text("Importing…"), progress(false, 0.42), text("01:13")}, 6));
        auto* nearlyDone = progress(false, 0.999);
        sheet.add(QStringLiteral("full, 99.9%"),
                  row({text("Importing…"), nearlyDone, text("12:40")}, 6));
        sheet.add(QStringLiteral("compact, 7%"),
                  row({text("Importing…"), progress(true, 0.07)}, 6));
        sheet.add(QStringLiteral("compact, 100%"),
                  row({text("Importing…"), progress(true, 1.0)}, 6));
        sheet.show();
        sheet.write();
        EXPECT_FALSE(none->isVisible());
        EXPECT_TRUE(nearlyDone->isVisible());
        // 0.999 is expected to read exactly as 0.99 does, because both are truncated to 99.
        EXPECT_EQ(nearlyDone->percentLabel()->text(), ImportProgressIndicator::percentText(0.99));
    }
}

TEST(KitGallery, LevelMeterLightsEightSegmentsForHalfLevelAndPeakAtEightTenths) {
    for (const Look look : looks) {
        GallerySheet sheet(QStringLiteral("input-level"), look);
        auto meter = [](float level, float peak, bool live) {
            auto* m = new InputLevelMeter;
            m->setReading(level, peak, live);
            return m;
        };
        auto* half = meter(0.5f, 0.8f, true);
        sheet.add(QStringLiteral("live, silence"), meter(0, 0, true));
        sheet.add(QStringLiteral("live, 0.5 with peak 0.8"), half);
        sheet.add(QStringLiteral("live, full"), meter(1, 1, true));
        sheet.add(QStringLiteral("not listening"), meter(0.5f, 0.8f, false));
        // A row that isn't running gets zero readings, so nothing from a measurement reaches the
        // meter. With a reason it shows its note; stopped without one, it shows only the meter.
        auto rowWith = [](std::optional<InputLevelRow::Unavailable> reason, bool running) {
            auto* r = new InputLevelRow;
            r->showReading(running ? 0.35f : 0, running ? 0.6f : 0, running, reason);
            return r;
        };
        sheet.add(QStringLiteral("row, measuring"), rowWith(std::nullopt, true));
        sheet.add(QStringLiteral("row, no access"),
                  rowWith(InputLevelRow::Unavailable::microphoneAccess, false));
        sheet.add(QStringLiteral("row, no device"),
                  rowWith(InputLevelRow::Unavailable::noInputDevice, false));
        sheet.add(QStringLiteral("row, engine failed"),
                  rowWith(InputLevelRow::Unavailable::engineFailed, false));
        sheet.add(QStringLiteral("row, stopped"), rowWith(std::nullopt, false));
        sheet.show();
        // The search also reaches the meters inside the rows. Jumping to the end of their fades
        // puts the final opacities on the sheet; otherwise it could catch segments that have
        // barely begun to light.
        for (InputLevelMeter* m : sheet.window()->findChildren<InputLevelMeter*>())
            m->fadeAnimation()->setCurrentTime(InputLevelMeter::kFadeMs);
        sheet.write();

        const QImage image = render(half);
        int lit = 0;
        // The limit lies midway between lit and unlit, scaled by the alpha of the label colour,
        // which may differ between looks. With opacities of 0.85 and 0.22 the middle is 0.535; for
        // an opaque colour that is an alpha of 136.
        const int threshold =
            qRound(Palette::secondaryLabel(palette(look)).alpha() *
                   (InputLevelMeter::kLitOpacity + InputLevelMeter::kUnlitOpacity) / 2);
        // The step of 8 is a segment of 5 plus a gap of 3, and the 2 reaches its centre. Half
        // level lights seven segments and the peak at 0.8 adds one more, which makes eight.
        for (int i = 0; i < InputLevelMeter::kSegments; ++i)
            lit += pixel(image, i * 8 + 2, image.height() / 2).alpha() > threshold;
        EXPECT_EQ(lit, 8) << lookName(look);
    }
}

TEST(KitGallery, PlayerButtonsPalettesAndSymbols) {
    for (const Look look : looks) {
        GallerySheet sheet(QStringLiteral("player-and-palette"), look);
        auto button = [](const char* symbol, int disc, int glyph) {
            return new PlayerButton(QString::fromLatin1(symbol), disc, glyph);
        };
        sheet.add(QStringLiteral("transport"),
                  row({button("gobackward.15", 31, 22), button("play.fill", 40, 28),
                       button("goforward.15", 31, 22)},
                      6));
        auto* back = button("gobackward.15", 31, 22);
        auto* pause = button("pause.fill", 40, 28);
        sheet.add(QStringLiteral("pressed"), row({back, pause}, 6));
        auto* disabledBack = button("gobackward.15", 31, 22);
        auto* disabledPlay = button("play.fill", 40, 28);
        disabledBack->setEnabled(false);
        disabledPlay->setEnabled(false);
        sheet.add(QStringLiteral("disabled"), row({disabledBack, disabledPlay}, 6));
        sheet.add(QStringLiteral("palette"), new Swatches);
        sheet.show();
        back->setDown(true);
        pause->setDown(true);
        // setDown() changes the button's state but emits no pressed signal, so the disc is told
        // about the press directly. It is given its own current colour back, and then its
        // animation is moved to the end so that the sheet shows the finished press.
        back->pressDisc()->update(true, back->pressDisc()->color());
        pause->pressDisc()->update(true, pause->pressDisc()->color());
        back->pressDisc()->animation()->setCurrentTime(PressDisc::kPressMs);
        pause->pressDisc()->animation()->setCurrentTime(PressDisc::kPressMs);
        sheet.write();

        // The glyph is 28 wide on a disc of 40, which leaves about 6 on each side. A sample at x =
        // 2 therefore meets the disc and not the symbol.
        const QImage pressed = render(pause);
        const QColor disc = pixel(pressed, 2, pressed.height() / 2);
        // A pressed disc is much stronger on dark than on light, 0.48 against 0.12, so the
        // expected value depends on the look.
        EXPECT_NEAR(disc.alphaF(), look == Look::dark ? 0.48 : 0.12, 0.01) << lookName(look);

        GallerySheet symbols(QStringLiteral("symbols"), look);
        // The symbol sheet needs no caption, since it draws the names itself. There is no call to
        // show() because write() shows a window that isn't visible yet.
        symbols.add(QString(), new SymbolSheet);
        symbols.write();
    }
}
