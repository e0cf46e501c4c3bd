#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

// The player's speed: the choices the speed list offers, their text, and the
// stored setting.
struct PlaybackSpeed {
    // Stored as settings::playbackRate. A value outside the list is used as it
    // is, as long as it is one the player can play (see usable()).
    static constexpr std::array<double, 5> choices{0.75, 1.0, 1.25, 1.5, 2.0};
    static constexpr double slowest = 0.5;
    static constexpr double fastest = 4.0;

    // "0.75×", "1×", "1.25×": up to six significant digits without trailing
    // zeros, always with a point, then the multiplication sign.
    static QString text(double rate);

    // A stored speed the player can keep up: finite and within [0.5, 4].
    // Anything else (absent, 0, negative, not a number, 50) plays at 1, so a
    // hand-edited setting can neither stop nor reverse playback.
    static double usable(std::optional<double> stored);
    static double stored(const UserDefaults& defaults);
    static void store(UserDefaults& defaults, double rate);
};

} // namespace kr::ui
