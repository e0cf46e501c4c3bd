/*
 * Supplies colours to painting code, either as constants or computed from a QPalette. The green
 * and yellow text colours choose a variant by a dark flag, while the label colours weaken the
 * palette's own window text and so need no such test. No palette is remembered here, so callers
 * ask again after a palette change.
 */
#include "kit/Palette.h"

#include <QWidget>

namespace kr::ui {

namespace {
// Shared by secondaryLabel and useSecondaryText, so painted text and widget text match.
constexpr float kSecondaryStrength = 0.55f;
}

QColor Palette::permissionOrange() {
    static const QColor c = QColor::fromRgbF(1.0f, 0.58f, 0.0f);
    return c;
}

QColor Palette::captureGreen() {
    static const QColor c = QColor::fromRgbF(0.2f, 0.78f, 0.35f);
    return c;
}

QColor Palette::captureYellow() {
    static const QColor c = QColor::fromRgbF(0.97f, 0.72f, 0.1f);
    return c;
}

QColor Palette::captureRed() {
    static const QColor c = QColor::fromRgbF(0.9f, 0.3f, 0.24f);
    return c;
}

QColor Palette::capturePurple() {
    static const QColor c = QColor::fromRgbF(0.58f, 0.35f, 0.9f);
    return c;
}

QColor Palette::captureLabel() {
    return QColor(Qt::white);
}

QColor Palette::refinedGreen(bool dark) {
    static const QColor light = QColor::fromRgbF(0.09f, 0.47f, 0.2f);
    static const QColor darkColor = QColor::fromRgbF(0.34f, 0.84f, 0.45f);
    return dark ? darkColor : light;
}

QColor Palette::draftYellow(bool dark) {
    static const QColor light = QColor::fromRgbF(0.52f, 0.37f, 0.0f);
    static const QColor darkColor = QColor::fromRgbF(0.98f, 0.8f, 0.28f);
    return dark ? darkColor : light;
}

bool Palette::isDark(const QPalette& palette) {
    // The active group is read whatever the widget's state, so losing focus cannot flip the
    // appearance. Lightness runs from 0 to 255: 127 is dark, 128 is light.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    return window.isValid() && window.lightness() < 128;
}

QColor Palette::secondaryLabel(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    // Scales the existing alpha instead of replacing it: text at 0.5 becomes 0.275.
    c.setAlphaF(c.alphaF() * kSecondaryStrength);
    return c;
}

QColor Palette::printedSecondaryLabel() {
    QPalette light;
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Window, Qt::white);
    return secondaryLabel(light);
}

QColor Palette::tertiaryLabel(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(c.alphaF() * 0.26f);
    return c;
}

void Palette::useSecondaryText(QWidget* widget, const QPalette& from) {
    QPalette pal = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Reads the given palette, not the widget's own, so a repeated call does not weaken the
        // text twice (0.55 × 0.55 is about 0.3).
        QColor c = from.color(group, QPalette::WindowText);
        c.setAlphaF(c.alphaF() * kSecondaryStrength);
        pal.setColor(group, QPalette::WindowText, c);
    }
    widget->setPalette(pal);
}

} // namespace kr::ui
