#pragma once

#include "kit/StatusGlyph.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kr::ui {

class CaptureSpinner;

// The recorder's status mark: a dot that pulses between full strength and 20%
// (1.4 s each way) while recording, a still dot, pause bars or a turning arc.
// Every glyph takes the same (size + 4)-point square, so nothing beside it
// moves when the glyph changes. Under reduced motion nothing pulses or turns,
// and leaving the pulse returns to full strength with a 0.15 s ease-out.
// Nothing animates while the indicator is hidden.
class CaptureStatusIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPulseHalfMs = 1400;
    static constexpr int kSettleMs = 150;
    static constexpr qreal kFadedOpacity = 0.2;

    explicit CaptureStatusIndicator(QWidget* parent = nullptr);
    // The label is the spoken name, already localized by the caller.
    CaptureStatusIndicator(StatusGlyph glyph, const QColor& color, int size, const QString& label,
                           QWidget* parent = nullptr);

    StatusGlyph glyph() const { return glyph_; }
    void setGlyph(StatusGlyph glyph);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int markSize() const { return size_; }
    void setMarkSize(int size);
    QString label() const { return accessibleName(); }
    void setLabel(const QString& label);

    // The strength the mark is drawn at now.
    qreal markOpacity() const { return opacity_; }
    // The strength of a pulse the given time after it started (2.8 s period).
    static qreal pulseOpacity(qint64 elapsedMs);

    // The running animations, exposed so tests can step them.
    QVariantAnimation* pulseAnimation() const { return pulse_; }
    QVariantAnimation* settleAnimation() const { return settle_; }
    CaptureSpinner* spinner() const { return spinner_; }

    QSize sizeHint() const override { return {size_ + 4, size_ + 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool shouldPulse() const;
    void sync();
    void setOpacity(qreal opacity);

    StatusGlyph glyph_ = StatusGlyph::dot;
    QColor color_ = Qt::gray;
    int size_ = 9;
    qreal opacity_ = 1;
    bool shown_ = false;
    QVariantAnimation* pulse_ = nullptr;
    QVariantAnimation* settle_ = nullptr;
    CaptureSpinner* spinner_ = nullptr;
};

} // namespace kr::ui
