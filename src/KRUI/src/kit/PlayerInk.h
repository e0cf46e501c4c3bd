#pragma once

#include <QColor>
#include <QPalette>

namespace kr::ui {

// The one ink of the player's glyphs and numbers: white in a dark appearance,
// black in a light one, taken at different strengths.
struct PlayerInk {
    static constexpr qreal kGlyphStrength = 0.87;
    static constexpr qreal kDisabledStrength = 0.4;

    bool dark = false;

    static PlayerInk of(const QPalette& palette);

    QColor color(qreal strength = 1.0) const;
    // The press disc behind the player's round controls.
    QColor discColor() const;

    friend bool operator==(const PlayerInk&, const PlayerInk&) = default;
};

} // namespace kr::ui
