/*
 * Builds each easing curve as a one-segment spline whose end point is fixed at (1, 1), so callers
 * choose only the control points.
 */
#include "kit/Curves.h"

#include <QPointF>

namespace kr::ui::curves {

namespace {
QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

QEasingCurve easeInOut() {
    return bezier({0.42, 0.0}, {0.58, 1.0});
}

QEasingCurve easeOut() {
    return bezier({0.0, 0.0}, {0.58, 1.0});
}

} // namespace kr::ui::curves
