/*
 * Shows a small status mark as a dot, a pulsing dot, pause bars or a spinner. The first three are
 * painted here, while the spinner is a child widget shown just for its own glyph. Changes of
 * glyph, visibility and reduced motion meet in sync(), which picks between the looping pulse, a
 * short settle back to full strength, and no animation. Both animations write through
 * setOpacity(), which also passes the value to the spinner, so they must not run together.
 */
#include "kit/CaptureStatusIndicator.h"

#include "kit/CaptureSpinner.h"
#include "kit/Curves.h"
#include "kit/Icons.h"
#include "kit/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kr::ui {

CaptureStatusIndicator::CaptureStatusIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());

    // One pass of the pulse is 2.8 s (fade out, fade in); its strength comes
    // from pulseOpacity(), so the animation only keeps time.
    pulse_ = new QVariantAnimation(this);
    pulse_->setObjectName(QStringLiteral("pulse"));
    pulse_->setStartValue(0);
    pulse_->setEndValue(2 * kPulseHalfMs);
    pulse_->setDuration(2 * kPulseHalfMs);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOpacity(pulseOpacity(v.toInt())); });

    settle_ = new QVariantAnimation(this);
    settle_->setObjectName(QStringLiteral("settle"));
    settle_->setDuration(kSettleMs);
    settle_->setEasingCurve(curves::easeOut());
    // The start value is left to sync(), which sets it to the opacity the mark has at that moment.
    settle_->setEndValue(1.0);
    connect(settle_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOpacity(v.toReal()); });

    // The child is 4 px larger than the mark and stays hidden until setGlyph() asks for it.
    spinner_ = new CaptureSpinner(color_, size_ + 4, this);
    spinner_->hide();

    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &CaptureStatusIndicator::sync);
}

CaptureStatusIndicator::CaptureStatusIndicator(StatusGlyph glyph, const QColor& color, int size,
                                               const QString& label, QWidget* parent)
    : CaptureStatusIndicator(parent) {
    setColor(color);
    setMarkSize(size);
    setLabel(label);
    // The glyph goes last, so a spinner already has its colour and size when it is made visible.
    setGlyph(glyph);
}

qreal CaptureStatusIndicator::pulseOpacity(qint64 elapsedMs) {
    static const QEasingCurve ease = curves::easeInOut();
    const qint64 period = 2 * kPulseHalfMs;
    // The second modulo brings negative times into the period: with a period of 2800, -100 becomes
    // 2700.
    const qint64 t = ((elapsedMs % period) + period) % period;
    const qreal span = 1.0 - kFadedOpacity;
    if (t < kPulseHalfMs)
        return 1.0 - span * ease.valueForProgress(qreal(t) / kPulseHalfMs);
    // At the halfway point the eased progress is 0, so this half starts at kFadedOpacity, right
    // where the first half ends.
    return kFadedOpacity + span * ease.valueForProgress(qreal(t - kPulseHalfMs) / kPulseHalfMs);
}

void CaptureStatusIndicator::setGlyph(StatusGlyph glyph) {
    if (glyph == glyph_)
        return;
    glyph_ = glyph;
    // Showing or hiding the child is enough to start or stop its turning, since it follows its own
    // show and hide events.
    spinner_->setVisible(glyph_ == StatusGlyph::spinner);
    sync();
    update();
}

void CaptureStatusIndicator::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    spinner_->setColor(color);
    update();
}

void CaptureStatusIndicator::setMarkSize(int size) {
    // The mark is at least 1 px: a size of 0 becomes 1, which gives a spinner of 5.
    size = qMax(1, size);
    if (size == size_)
        return;
    size_ = size;
    setFixedSize(sizeHint());
    spinner_->setDiameter(size_ + 4);
    spinner_->move(0, 0);
    update();
}

void CaptureStatusIndicator::setLabel(const QString& label) {
    setAccessibleName(label);
}

bool CaptureStatusIndicator::shouldPulse() const {
    return glyph_ == StatusGlyph::pulsingDot && !ReduceMotion::shared().isOn();
}

void CaptureStatusIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    sync();
}

void CaptureStatusIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    sync();
}

// Brings the animations in line with the glyph, visibility and motion setting. Repeated calls are
// harmless, as a running pulse or settle is not restarted.
void CaptureStatusIndicator::sync() {
    if (!shown_) {
        // Hidden (closed panel, minimised window): no animation runs. The mark
        // starts again from full strength when it is shown.
        pulse_->stop();
        settle_->stop();
        setOpacity(1.0);
        return;
    }
    if (shouldPulse()) {
        // The settle stops first, or both animations would set the opacity in turn and the mark
        // would flicker.
        settle_->stop();
        if (pulse_->state() != QAbstractAnimation::Running)
            pulse_->start();
        return;
    }
    pulse_->stop();
    // Stopping the pulse leaves the opacity wherever it was, so a mark caught at 0.7 eases from
    // 0.7 to 1.0 instead of jumping. A mark at full strength needs no settle.
    if (opacity_ < 1.0 && settle_->state() != QAbstractAnimation::Running) {
        settle_->setStartValue(opacity_);
        settle_->start();
    }
}

void CaptureStatusIndicator::setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, opacity_))
        return;
    opacity_ = opacity;
    // Passed on whatever the glyph, so a switch from the pulsing dot to the spinner mid-fade goes
    // on from the same strength.
    spinner_->setInkOpacity(opacity_);
    update();
}

void CaptureStatusIndicator::paintEvent(QPaintEvent*) {
    if (glyph_ == StatusGlyph::spinner)
        return; // the spinner child draws the mark
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    // Taken in floating point because QRect::center() rounds to whole pixels: for a 12 px width it
    // gives 5, while this gives 6.
    const QPointF centre = QRectF(rect()).center();
    switch (glyph_) {
    case StatusGlyph::pulsingDot:
    case StatusGlyph::dot: {
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(centre, size_ / 2.0, size_ / 2.0);
        break;
    }
    case StatusGlyph::pauseBars: {
        // The pause symbol set one point larger than the mark, as a bold glyph
        // of that size: its bars stand about 80% of the point size tall.
        const int extent = qRound((size_ + 1) * 1.2);
        const QPixmap pm = Icons::pixmap(QStringLiteral("pause.fill"), QSize(extent, extent),
                                         color_, Icons::pixelRatio(p));
        p.drawPixmap(QPoint((width() - extent) / 2, (height() - extent) / 2), pm);
        break;
    }
    case StatusGlyph::spinner:
        break;
    }
}

} // namespace kr::ui
