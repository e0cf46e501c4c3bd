#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace kr::ui {

// The soft disc behind a round player control: invisible at 90% size while
// released, opaque at full size while pressed. Pressing grows and fades it in
// over 0.25 s, releasing shrinks and fades it out over 0.2 s (ease-in-out);
// only a change of the pressed state animates, and a new colour applies at
// once. It is painted by its host control beneath the glyph, so it never takes
// a click; it repaints the host while it animates and settles when the host is
// hidden.
class PressDisc final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPressMs = 250;
    static constexpr int kReleaseMs = 200;
    static constexpr qreal kReleasedScale = 0.9;

    explicit PressDisc(QWidget* host);

    void update(bool pressed, const QColor& color);

    bool isPressed() const { return pressed_; }
    QColor color() const { return color_; }
    // Where the disc stands between released (0) and pressed (1).
    qreal progress() const { return progress_; }
    qreal opacity() const { return progress_; }
    qreal scale() const { return kReleasedScale + (1.0 - kReleasedScale) * progress_; }
    QVariantAnimation* animation() const { return animation_; }

    // Draws the disc in the given bounds: a circle (or capsule) as round as
    // the smaller side, scaled about its centre.
    void paint(QPainter& painter, const QRectF& bounds) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> host_;
    bool pressed_ = false;
    QColor color_ = QColor(0, 0, 0, 31);
    qreal progress_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace kr::ui
