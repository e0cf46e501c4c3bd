/*
 * Draws a short text inside a rounded outline and sizes itself to fit that text. The ink is kept
 * as a function of the palette and evaluated at each paint, so a palette change needs only a
 * repaint. Text and font also decide sizeHint(), so a change of either must tell the layout as
 * well.
 */
#include "translation/CapsuleLabel.h"

#include "kit/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kr::ui {

namespace {
constexpr int horizontalPadding = 7;
constexpr int verticalPadding = 2;
} // namespace

QFont CapsuleLabel::captionFont(const QFont& base) {
    QFont font = base;
    // Two points smaller, but not below 8: 13 gives 11, and 9 gives 8.
    font.setPointSizeF(std::max(8.0, base.pointSizeF() - 2));
    return font;
}

CapsuleLabel::CapsuleLabel(QWidget* parent)
    : QWidget(parent), ink_([](const QPalette& p) { return Palette::secondaryLabel(p); }) {
    QFont font = captionFont(this->font());
    font.setWeight(QFont::Medium);
    setFont(font);
    // The layout may neither stretch nor squeeze the label, so sizeHint() alone decides its size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleLabel::setInk(Ink ink, qreal borderOpacity) {
    ink_ = std::move(ink);
    borderOpacity_ = borderOpacity;
    // Ink functions cannot be compared, so this repaints even when nothing differs.
    update();
}

QColor CapsuleLabel::ink() const {
    // An empty function falls back to the palette's text colour.
    return ink_ ? ink_(palette()) : palette().color(QPalette::WindowText);
}

QSize CapsuleLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ink();
    // The outline lies inside the capsule: half its width in from the edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    QColor border = colour;
    // The opacity multiplies the ink's own alpha: ink at 0.6 with a border opacity of 0.5 gives an
    // outline at 0.3.
    border.setAlphaF(static_cast<float>(border.alphaF() * borderOpacity_));
    QPen pen(border, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

void CapsuleLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace kr::ui
