/*
 * Draws the position line and turns pointer positions into shares of its width. Pointer input
 * never changes the drawn fraction: it goes out as scrubbed(), and the line moves only when
 * setFraction() is called. The openness feeds scrubberMix(), from which the line's thickness,
 * padding and strengths follow. Assistive technologies take a separate path in seconds, reading
 * the values set by setAccessibleValue() and answering with accessibleSeek().
 */
#include "player/PlayerScrubber.h"

#include "KRCore/Messages.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <mutex>

namespace kr::ui {

namespace {

// Between the closed and the open bar (a name of its own: the player view
// has a mix of its own, and unity builds share unnamed namespaces).
qreal scrubberMix(qreal closed, qreal open, qreal t) {
    return closed + (open - closed) * t;
}

// The bar as a slider for assistive technologies.
class ScrubberAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrubberAccessible(PlayerScrubber* bar)
        : QAccessibleWidget(bar, QAccessible::Slider) {}

    // Qt asks here for the value interface; without this branch the slider would have a role but
    // no readable value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return bar()->accessibleValue(); }
    void setCurrentValue(const QVariant& value) override {
        // Only a request: the value read back changes once setAccessibleValue() is called.
        emit bar()->accessibleSeek(value.toDouble());
    }
    QVariant maximumValue() const override { return bar()->accessibleMaximum(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    PlayerScrubber* bar() const { return static_cast<PlayerScrubber*>(widget()); }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* scrubberAccessible(const QString&, QObject* object) {
    if (auto* bar = qobject_cast<PlayerScrubber*>(object))
        return new ScrubberAccessible(bar);
    return nullptr;
}

} // namespace

PlayerScrubber::PlayerScrubber(QWidget* parent) : QWidget(parent) {
    // The factory is global to the process and serves every bar, so the first bar installs it.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(scrubberAccessible); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(regionHeight);
    setAccessibleName(KestrelRoom::tr("Position"));
}

void PlayerScrubber::setFraction(double fraction) {
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    update();
}

void PlayerScrubber::setOpenness(qreal openness) {
    if (openness == openness_)
        return;
    openness_ = openness;
    update();
}

void PlayerScrubber::setAccessibleValue(double seconds, double maximum) {
    // The raised maximum is the one compared and kept. With a length of 0 it is 0.01 each time, so
    // repeated calls are still seen as unchanged.
    const double top = std::max(maximum, 0.01);
    if (seconds == value_ && top == maximum_)
        return;
    value_ = seconds;
    maximum_ = top;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value_);
        QAccessible::updateAccessibility(&event);
    }
}

qreal PlayerScrubber::lineThickness() const {
    return scrubberMix(2, 8, openness_);
}
qreal PlayerScrubber::bottomPadding() const {
    return scrubberMix(4.5, 8.5, openness_);
}
qreal PlayerScrubber::trackStrength() const {
    return scrubberMix(0.255, 0.30, openness_);
}
qreal PlayerScrubber::fillStrength() const {
    return scrubberMix(0.68, 1.0, openness_);
}

// At openness 0.5 the line is 5 px thick with 6.5 px below it, so its top is at 17 - 6.5 - 5 =
// 5.5. Fully open, 8 + 8.5 = 16.5 px still fit the region.
QRectF PlayerScrubber::lineRect() const {
    const qreal h = lineThickness();
    return QRectF(0, height() - bottomPadding() - h, width(), h);
}

// On a bar 600 px wide, x = 150 gives 0.25, while a drag to -5 or 640 stays at 0 or 1. The minimum
// of 1 avoids dividing by a zero width.
double PlayerScrubber::shareAt(qreal x) const {
    const qreal usable = std::max<qreal>(1, width());
    return std::clamp(double(x / usable), 0.0, 1.0);
}

void PlayerScrubber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PlayerInk ink = PlayerInk::of(palette());
    const QRectF line = lineRect();
    QPainterPath capsule;
    capsule.addRoundedRect(line, line.height() / 2, line.height() / 2);
    // The clip rounds the ends of both fills, so the filled part can be a plain rectangle with a
    // straight edge at the position.
    p.setClipPath(capsule);
    p.fillRect(line, ink.color(trackStrength()));
    // std::clamp passes NaN through, so it is caught first and drawn as an empty bar.
    const double f = std::isnan(fraction_) ? 0 : std::clamp(fraction_, 0.0, 1.0);
    p.fillRect(QRectF(line.left(), line.top(), std::max<qreal>(1, width()) * f, line.height()),
               ink.color(fillStrength()));
}

void PlayerScrubber::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit hovered(true);
}

void PlayerScrubber::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit hovered(false);
}

void PlayerScrubber::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    // The press itself already scrubs, so a click without any movement sends its position twice,
    // the second time as ended.
    dragging_ = true;
    emit scrubbed(shareAt(event->position().x()), false);
}

void PlayerScrubber::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        emit scrubbed(shareAt(event->position().x()), false);
}

void PlayerScrubber::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag leaves the drag running; only the left button ends
    // it.
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    emit scrubbed(shareAt(event->position().x()), true);
}

} // namespace kr::ui
