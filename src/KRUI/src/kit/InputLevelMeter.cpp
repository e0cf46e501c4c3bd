/*
 * Turns level and peak readings into a row of segments that fade from one state to the next.
 * setReading() brings the values into range and drops repeats, litSegments() picks the lit
 * segments, and the fade moves shown_ from from_ to target_ for paintEvent() to draw. Hiding the
 * meter ends the fade at once through settle().
 */
#include "kit/InputLevelMeter.h"

#include "KRCore/Messages.h"
#include "kit/Palette.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

// Readings come from audio arithmetic; a value that is not a number must not
// reach a conversion to a whole number.
float sane(float v) {
    // The finite test has to come first, since clamp lets not-a-number through. Infinity also
    // becomes 0, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

int wholePercent(float v) {
    return static_cast<int>(sane(v) * 100.0f);
}

} // namespace

InputLevelMeter::InputLevelMeter(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(KestrelRoom::tr("Input level"));
    setAccessibleDescription(spokenValue(0, 0, false));
    from_.fill(kUnlitOpacity);
    target_.fill(kUnlitOpacity);
    shown_.fill(kUnlitOpacity);

    fade_ = new QVariantAnimation(this);
    fade_->setObjectName(QStringLiteral("fade"));
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(kFadeMs);
    fade_->setEasingCurve(QEasingCurve::Linear);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const qreal t = v.toReal();
        // Halfway through, a segment going from 0.22 to 0.85 is drawn at 0.535.
        for (size_t i = 0; i < shown_.size(); ++i)
            shown_[i] = from_[i] + (target_[i] - from_[i]) * t;
        update();
    });
}

std::optional<int> InputLevelMeter::peakIndex(float peak, bool isLive) {
    if (!isLive)
        return std::nullopt;
    // A peak of 0.5 gives 7.5, cut to 7, hence index 6; 1.0 gives index 14. Below one fifteenth
    // there is no peak segment.
    const int p = static_cast<int>(sane(peak) * kSegments);
    if (p <= 0)
        return std::nullopt;
    return std::min(p, kSegments) - 1;
}

InputLevelMeter::Lit InputLevelMeter::litSegments(float level, float peak, bool isLive) {
    Lit lit{};
    if (!isLive)
        return lit;
    // A level of 0.5 lights segments 0 to 6, and a peak of 0.9 adds segment 12. A peak at or below
    // the level adds nothing.
    const int n = std::clamp(static_cast<int>(sane(level) * kSegments), 0, kSegments);
    const std::optional<int> peakAt = peakIndex(peak, isLive);
    for (int i = 0; i < kSegments; ++i)
        lit[size_t(i)] = i < n || (peakAt && i == *peakAt);
    return lit;
}

QString InputLevelMeter::spokenValue(float level, float peak, bool isLive) {
    if (!isLive)
        return KestrelRoom::tr("Not listening");
    return KestrelRoom::tr("%1 percent, peak %2 percent")
        .arg(wholePercent(level))
        .arg(wholePercent(peak));
}

void InputLevelMeter::setReading(float level, float peak, bool isLive) {
    // Done before the comparison: not-a-number never equals itself, so repeats of it would pass as
    // new readings.
    level = sane(level);
    peak = sane(peak);
    if (level == level_ && peak == peak_ && isLive == live_)
        return;
    level_ = level;
    peak_ = peak;
    live_ = isLive;
    setAccessibleDescription(spokenValue(level_, peak_, live_));

    const Lit lit = litSegments(level_, peak_, live_);
    for (size_t i = 0; i < lit.size(); ++i) {
        // Starts from what is on screen now, so a reading that arrives during a fade causes no
        // jump.
        from_[i] = shown_[i];
        target_[i] = lit[i] ? kLitOpacity : kUnlitOpacity;
    }
    // A short linear fade across one polling interval of the monitor; a
    // hidden meter just takes the new state.
    if (isVisible()) {
        // start() does nothing on a running animation, so it is stopped first to give the new
        // reading its full fade.
        fade_->stop();
        fade_->start();
    } else {
        settle();
    }
    update();
}

void InputLevelMeter::settle() {
    fade_->stop();
    // Stopping alone would leave the segments at strengths partway through the fade.
    shown_ = target_;
    update();
}

void InputLevelMeter::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    settle();
}

QSize InputLevelMeter::sizeHint() const {
    // 15 × 5 + 14 × 3 = 117 wide and 15 high.
    return {kSegments * kSegmentWidth + (kSegments - 1) * kSpacing, kSegmentHeight};
}

void InputLevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal meterOpacity = live_ ? 1.0 : kIdleOpacity;
    const QColor ink = Palette::secondaryLabel(palette());
    const QSize full = sizeHint();
    const qreal top = (height() - full.height()) / 2.0;
    for (int i = 0; i < kSegments; ++i) {
        const QRectF segment(i * (kSegmentWidth + kSpacing), top, kSegmentWidth, kSegmentHeight);
        QColor c = ink;
        // The idle factor applies at once, without a fade: an unlit segment of a stopped meter
        // ends at 0.22 × 0.5 = 0.11 of the ink's alpha.
        c.setAlphaF(float(ink.alphaF() * shown_[size_t(i)] * meterOpacity));
        p.setBrush(c);
        const qreal radius = kSegmentWidth / 2.0;
        p.drawRoundedRect(segment, radius, radius);
    }
}

} // namespace kr::ui
