/*
 * Picks black or white ink from the palette's appearance and applies strength as alpha, clamped so
 * that 1.2 paints as 1.
 */
#include "kit/PlayerInk.h"

#include "kit/Palette.h"

namespace kr::ui {

PlayerInk PlayerInk::of(const QPalette& palette) {
    return PlayerInk{Palette::isDark(palette)};
}

QColor PlayerInk::color(qreal strength) const {
    QColor c = dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(float(qBound(0.0, strength, 1.0)));
    return c;
}

QColor PlayerInk::discColor() const {
    // Black in both appearances, only denser in the dark one.
    return QColor::fromRgbF(0, 0, 0, dark ? 0.48f : 0.12f);
}

} // namespace kr::ui
