#pragma once

#include <QString>

namespace kr::ui {

// A session's length as the library writes it: always with the hours,
// "h:mm:ss" (0:05:07 for 307 seconds), rounded to the nearest second with
// halves away from zero. A length that is not a number, or below zero, reads
// as 0:00:00.
QString durationLabel(double seconds);

} // namespace kr::ui
