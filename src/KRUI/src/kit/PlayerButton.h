#pragma once

#include <QAbstractButton>

namespace kr::ui {

class PressDisc;

// A round transport control of the player: a symbol in the player's ink at
// 87% (40% of that while disabled) over a press disc of the given diameter.
// The whole frame, at least 32 × 32, takes clicks, not only the glyph.
class PlayerButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kMinimumSide = 32;

    // glyphSize is the symbol's extent in pixels.
    PlayerButton(const QString& systemImage, int discDiameter, int glyphSize,
                 QWidget* parent = nullptr);

    QString systemImage() const { return systemImage_; }
    void setSystemImage(const QString& name);
    int discDiameter() const { return disc_; }
    int glyphSize() const { return glyph_; }

    // The ink strength of the glyph now (0.87, or 0.348 while disabled).
    qreal glyphStrength() const;
    // Turns the glyph about its centre, in degrees clockwise (the player turns
    // its skip glyphs on each skip).
    void setGlyphAngle(qreal degrees);
    qreal glyphAngle() const { return angle_; }
    PressDisc* pressDisc() const { return pressDisc_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncDisc();

    QString systemImage_;
    int disc_;
    int glyph_;
    qreal angle_ = 0;
    PressDisc* pressDisc_ = nullptr;
};

} // namespace kr::ui
