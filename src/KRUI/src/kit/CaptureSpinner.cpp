/*
 * Draws an arc and rotates it with an endlessly looping animation that feeds angle_ and asks for a
 * repaint. The show and hide events and the reduced-motion setting all lead to sync(), which alone
 * starts or stops the animation. Colour, diameter and opacity can change at any time without
 * disturbing the turn.
 */
#include "kit/CaptureSpinner.h"

#include "kit/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kr::ui {

CaptureSpinner::CaptureSpinner(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter_, diameter_);
    turn_ = new QVariantAnimation(this);
    turn_->setObjectName(QStringLiteral("turn"));
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(kTurnMs);
    // A loop count of -1 repeats until stop(). Since 360 degrees looks the same as 0, the wrap
    // does not show.
    turn_->setLoopCount(-1);
    turn_->setEasingCurve(QEasingCurve::Linear);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &CaptureSpinner::sync);
}

CaptureSpinner::CaptureSpinner(const QColor& color, int diameter, QWidget* parent)
    : CaptureSpinner(parent) {
    setColor(color);
    setDiameter(diameter);
}

void CaptureSpinner::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void CaptureSpinner::setDiameter(int diameter) {
    // Negative diameters become 0, as a widget cannot have a negative size.
    diameter = qMax(0, diameter);
    if (diameter == diameter_)
        return;
    diameter_ = diameter;
    setFixedSize(diameter_, diameter_);
    update();
}

void CaptureSpinner::setInkOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, inkOpacity_))
        return;
    inkOpacity_ = opacity;
    update();
}

void CaptureSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    sync();
}

void CaptureSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    sync();
}

// Can be called repeatedly: an animation already running is left alone, so the arc does not jump
// back to its start.
void CaptureSpinner::sync() {
    const bool turning = shown_ && !ReduceMotion::shared().isOn();
    if (turning) {
        // Each appearance starts a new turn cycle.
        if (turn_->state() != QAbstractAnimation::Running)
            turn_->start();
        return;
    }
    // Stopping leaves the last angle in place, so it is reset below.
    turn_->stop();
    // A full turn without animation looks the same as none.
    angle_ = 0;
    update();
}

// drawArc() counts in sixteenths of a degree, so the arc's span is 0.72 * 360 * 16 = 4147.2,
// rounded to 4147.
void CaptureSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(inkOpacity_);
    // The stroke stays inside the widget: the circle is inset by half a line.
    const qreal inset = kLineWidth / 2;
    const qreal d = qMin(width(), height());
    // At 13 px the inset is 0.9 and the circle 11.2 across, so the stroke's outer edge just
    // reaches the widget's sides. The smaller dimension sets the size, and the circle is centred
    // in the other.
    const QRectF circle((width() - d) / 2 + inset, (height() - d) / 2 + inset, d - kLineWidth,
                        d - kLineWidth);
    // Rotation acts about the painter's origin, so the origin moves to the circle's centre and
    // back; otherwise the arc would swing around the widget's corner.
    p.translate(circle.center());
    p.rotate(angle_);
    p.translate(-circle.center());
    QPen pen(color_, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    // From three o'clock, clockwise (negative spans turn clockwise here).
    p.drawArc(circle, 0, -qRound(kArcFraction * 360 * 16));
}

} // namespace kr::ui
