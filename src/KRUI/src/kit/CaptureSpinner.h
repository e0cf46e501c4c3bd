#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kr::ui {

// A turning arc (72% of a circle) that turns once every 0.9 s while it is
// shown, and stands still when motion is reduced. It does no work while
// hidden.
class CaptureSpinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTurnMs = 900;
    static constexpr qreal kArcFraction = 0.72;
    static constexpr qreal kLineWidth = 1.8;

    explicit CaptureSpinner(QWidget* parent = nullptr);
    CaptureSpinner(const QColor& color, int diameter, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int diameter() const { return diameter_; }
    void setDiameter(int diameter);

    // The current turn in degrees (0 while still).
    qreal angle() const { return angle_; }
    // The strength the arc is drawn at; a status indicator fades it with its
    // own mark.
    void setInkOpacity(qreal opacity);
    // The turning animation, exposed so tests can step it.
    QVariantAnimation* turnAnimation() const { return turn_; }

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();

    QColor color_ = Qt::gray;
    int diameter_ = 13;
    qreal angle_ = 0;
    qreal inkOpacity_ = 1;
    bool shown_ = false;
    QVariantAnimation* turn_ = nullptr;
};

} // namespace kr::ui
