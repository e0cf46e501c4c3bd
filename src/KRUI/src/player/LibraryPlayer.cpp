#include "player/LibraryPlayer.h"

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

#include <cmath>

namespace kr::ui {

namespace {
// Far beyond any recording, and well inside what a 64-bit count and a double
// hold exactly.
constexpr double largestClock = 1e15;
} // namespace

bool LibraryPlayer::isVisible(const UserDefaults& defaults) {
    return settings::showsPlayer.value(defaults);
}

void LibraryPlayer::setVisible(UserDefaults& defaults, bool visible) {
    settings::showsPlayer.store(defaults, visible);
}

QString LibraryPlayer::clock(double seconds) {
    double x = seconds;
    if (std::isnan(x) || x < 0)
        x = 0;
    x = std::min(x, largestClock);
    const long long s = std::llround(x); // halves away from zero
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

} // namespace kr::ui
