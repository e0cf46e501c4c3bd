#pragma once

#include "kit/PlayerInk.h"

#include <QWidget>

namespace kr::ui {

// The player's position bar: a thin line at the bottom of its 17 px region
// that thickens from 2 to 8 px as the bar opens, filled to the playback
// position. The whole region reacts to the pointer: entering and leaving
// report hover, and a press or drag reports the pointer's share of the width
// (0 to 1) on every move and once more, as ended, at the release.
class PlayerScrubber final : public QWidget {
    Q_OBJECT

public:
    static constexpr int regionHeight = 17;

    explicit PlayerScrubber(QWidget* parent = nullptr);

    // The position as a share of the length (clamped to 0…1 when drawn).
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    // How open the bar is, 0 (closed) to 1 (open); the bar animates it.
    void setOpenness(qreal openness);
    qreal openness() const { return openness_; }

    // What assistive technologies read and set: a slider named "Position"
    // whose value is the shown position in seconds, from 0 to the length (at
    // least 0.01).
    void setAccessibleValue(double seconds, double maximum);
    double accessibleValue() const { return value_; }
    double accessibleMaximum() const { return maximum_; }

    // The drawn line: its thickness, its distance from the bottom, and the
    // strengths of the track and of the filled part.
    qreal lineThickness() const;
    qreal bottomPadding() const;
    qreal trackStrength() const;
    qreal fillStrength() const;
    QRectF lineRect() const;

    QSize sizeHint() const override { return {120, regionHeight}; }
    QSize minimumSizeHint() const override { return {1, regionHeight}; }

signals:
    void scrubbed(double fraction, bool ended);
    void hovered(bool inside);
    // An assistive technology set the position (seconds).
    void accessibleSeek(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double shareAt(qreal x) const;

    double fraction_ = 0;
    qreal openness_ = 0;
    double value_ = 0;
    double maximum_ = 0.01;
    bool dragging_ = false;
};

} // namespace kr::ui
