#pragma once

#include <QEasingCurve>

namespace kr::ui::curves {

// The timing curves the kit animates with, as cubic Béziers through (0, 0) and
// (1, 1): ease-in-out (0.42, 0, 0.58, 1) and ease-out (0, 0, 0.58, 1).
QEasingCurve easeInOut();
QEasingCurve easeOut();

} // namespace kr::ui::curves
