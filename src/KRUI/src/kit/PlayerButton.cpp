/*
 * Draws a round button and leaves its press feedback to a PressDisc. Presses, releases and palette
 * changes all go through syncDisc, which hands the disc the current state and colour; the disc
 * then requests repaints itself as it animates. Painting goes from disc to glyph to focus ring,
 * with the ink taken afresh from the palette and the enabled state.
 */
#include "kit/PlayerButton.h"

#include "kit/Icons.h"
#include "kit/PlayerInk.h"
#include "kit/PressDisc.h"

#include <QEvent>
#include <QPainter>

namespace kr::ui {

PlayerButton::PlayerButton(const QString& systemImage, int discDiameter, int glyphSize,
                           QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage), disc_(discDiameter), glyph_(glyphSize) {
    // Focus comes by Tab only, so a mouse click does not leave the focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pressDisc_ = new PressDisc(this);
    connect(this, &QAbstractButton::pressed, this, &PlayerButton::syncDisc);
    connect(this, &QAbstractButton::released, this, &PlayerButton::syncDisc);
    // Gives the disc its palette colour before the first press; the pressed state is unchanged, so
    // nothing animates.
    syncDisc();
}

void PlayerButton::setSystemImage(const QString& name) {
    if (name == systemImage_)
        return;
    systemImage_ = name;
    update();
}

void PlayerButton::setGlyphAngle(qreal degrees) {
    if (degrees == angle_)
        return;
    angle_ = degrees;
    update();
}

qreal PlayerButton::glyphStrength() const {
    return PlayerInk::kGlyphStrength * (isEnabled() ? 1.0 : PlayerInk::kDisabledStrength);
}

QSize PlayerButton::sizeHint() const {
    // A disc of 28 with a glyph of 20 gives 32; a disc of 44 gives 44.
    const int side = qMax(kMinimumSide, qMax(disc_, glyph_));
    return {side, side};
}

void PlayerButton::syncDisc() {
    pressDisc_->update(isDown(), PlayerInk::of(palette()).discColor());
}

void PlayerButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        syncDisc(); // the disc and the glyph recolour at once
    QAbstractButton::changeEvent(event);
}

void PlayerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // QRectF keeps the half pixel: a width of 33 has its centre at 16.5.
    const QPointF centre = QRectF(rect()).center();
    const QRectF disc(centre.x() - disc_ / 2.0, centre.y() - disc_ / 2.0, disc_, disc_);
    pressDisc_->paint(p, disc);

    const QColor ink = PlayerInk::of(palette()).color(glyphStrength());
    const QPixmap pm =
        Icons::pixmap(systemImage_, QSize(glyph_, glyph_), ink, Icons::pixelRatio(p));
    if (angle_ != 0) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(centre);
        p.rotate(angle_);
        // The origin now lies at the button's centre, so the pixmap starts half its extent up and
        // left.
        p.drawPixmap(QPointF(-glyph_ / 2.0, -glyph_ / 2.0), pm);
        p.restore();
    } else {
        // Integer division keeps the unturned glyph on whole logical pixels: (33 - 20) / 2 is 6.
        p.drawPixmap(QPoint((width() - glyph_) / 2, (height() - glyph_) / 2), pm);
    }

    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-pixel pen straddles its path, so an inset of 1 keeps the ring within the disc's
        // bounds.
        p.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
}

} // namespace kr::ui
