/*
 * Turns a playback rate into its label and carries it between the settings and the player; reads
 * go through usable(), while store() writes the rate as given.
 */
#include "player/PlaybackSpeed.h"

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

#include <cmath>

namespace kr::ui {

QString PlaybackSpeed::text(double rate) {
    // QString::number formats without a locale.
    return QString::number(rate, 'g', 6) + QChar(0x00D7);
}

double PlaybackSpeed::usable(std::optional<double> stored) {
    // NaN needs its own test, since both comparisons are false for it.
    if (!stored || !std::isfinite(*stored) || *stored < slowest || *stored > fastest)
        return settings::playbackRate.fallback;
    return *stored;
}

double PlaybackSpeed::stored(const UserDefaults& defaults) {
    return usable(settings::playbackRate.stored(defaults));
}

void PlaybackSpeed::store(UserDefaults& defaults, double rate) {
    settings::playbackRate.store(defaults, rate);
}

} // namespace kr::ui
