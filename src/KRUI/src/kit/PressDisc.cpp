/*
 * Animates and paints a disc on behalf of a host widget. update() records the wanted state and
 * starts the animation, whose ticks move progress_; paint() derives both opacity and scale from
 * that one number, so they stay in step. The host has to call paint() from its own paint event, as
 * this object only requests repaints.
 */
#include "kit/PressDisc.h"

#include "kit/Curves.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace kr::ui {

PressDisc::PressDisc(QWidget* host) : QObject(host), host_(host) {
    animation_ = new QVariantAnimation(this);
    animation_->setObjectName(QStringLiteral("press"));
    animation_->setEasingCurve(curves::easeInOut());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        if (host_)
            host_->update();
    });
    if (host)
        host->installEventFilter(this);
}

void PressDisc::update(bool pressed, const QColor& color) {
    if (color != color_) {
        color_ = color;
        if (host_)
            host_->update();
    }
    // A call that only brings a new colour leaves a running animation alone.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    animation_->stop();
    const qreal target = pressed ? 1.0 : 0.0;
    // A hidden host has nothing to animate, so the disc jumps to its end state.
    if (!host_ || !host_->isVisible()) {
        progress_ = target;
        return;
    }
    // From wherever the disc stands now, so a quick tap reverses smoothly.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    // The full duration applies even to a partial way: released at 0.4, the disc still takes 200
    // ms to reach 0.
    animation_->setDuration(pressed ? kPressMs : kReleaseMs);
    animation_->start();
}

bool PressDisc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Hide) {
        animation_->stop();
        progress_ = pressed_ ? 1.0 : 0.0;
    }
    // Hide is observed, not consumed, so the host still receives it.
    return QObject::eventFilter(watched, event);
}

void PressDisc::paint(QPainter& painter, const QRectF& bounds) const {
    if (progress_ <= 0.0 || bounds.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Multiplied in, so an opacity the host has already set on the painter still counts.
    painter.setOpacity(painter.opacity() * progress_);
    painter.setBrush(color_);
    const QPointF centre = bounds.center();
    const qreal s = scale();
    // With bounds 40 wide and progress 0.5 the scale is 0.95: 38 wide, inset by 1 on either side.
    const QRectF r(centre.x() - bounds.width() * s / 2, centre.y() - bounds.height() * s / 2,
                   bounds.width() * s, bounds.height() * s);
    const qreal radius = qMin(r.width(), r.height()) / 2;
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

} // namespace kr::ui
