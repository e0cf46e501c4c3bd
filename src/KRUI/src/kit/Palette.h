#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace kr::ui {

// The application's named colours. Five are fixed sRGB colours, the label
// colour is plain white, and two follow the light or dark appearance of the
// palette they are drawn under.
struct Palette {
    static QColor permissionOrange();
    static QColor captureGreen();
    static QColor captureYellow();
    static QColor captureRed();
    static QColor capturePurple();
    static QColor captureLabel();

    static QColor refinedGreen(bool dark);
    static QColor draftYellow(bool dark);
    static QColor refinedGreen(const QPalette& palette) { return refinedGreen(isDark(palette)); }
    static QColor draftYellow(const QPalette& palette) { return draftYellow(isDark(palette)); }

    // Qt 6.4 has no colour-scheme hint, so the appearance is read from the
    // palette itself: dark when its window colour is dark. A palette without a
    // usable window colour counts as light.
    static bool isDark(const QPalette& palette);

    // Text of lesser importance (notes, percentages, meter segments): the
    // window text colour at 55 % strength, so it works in both appearances.
    static QColor secondaryLabel(const QPalette& palette);
    // Text of least importance (placeholders, quiet marks): weaker still.
    static QColor tertiaryLabel(const QPalette& palette);
    // Secondary text on paper (an exported PDF): the light appearance's, black
    // text on white, whatever the screen shows.
    static QColor printedSecondaryLabel();
    // Gives a text widget the secondary colour of the given palette; call it
    // again when that palette changes.
    static void useSecondaryText(QWidget* widget, const QPalette& from);
};

} // namespace kr::ui
