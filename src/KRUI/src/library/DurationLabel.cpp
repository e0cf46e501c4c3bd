#include "library/DurationLabel.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

QString durationLabel(double seconds) {
    // Anything beyond a century of audio is a damaged value, not a length.
    const double rounded = std::round(seconds);
    const long long s = std::isfinite(rounded) && rounded > 0
                            ? static_cast<long long>(std::min(rounded, 3'155'760'000.0))
                            : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace kr::ui
