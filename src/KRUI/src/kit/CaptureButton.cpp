/*
 * Lays out, paints and hit-tests a capsule-shaped button with an optional symbol and title.
 * Setters that affect size go through relayout(), which tells the parent layout and repaints,
 * while a new tint just repaints. Size hints and painting share the same label measurements, and
 * painting and hit-testing share capsuleRect(), so what is drawn, what is measured and what can be
 * clicked agree.
 */
#include "kit/CaptureButton.h"

#include "kit/Icons.h"
#include "kit/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kr::ui {

namespace {
constexpr int kIconSpacing = 5;
}

CaptureButton::CaptureButton(QWidget* parent) : QAbstractButton(parent) {
    // Clicks don't take focus (no ring after a click); the keyboard still can.
    setFocusPolicy(Qt::TabFocus);
    // Makes the widget repaint when the pointer enters or leaves, which the hover shade in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    relayout();
}

CaptureButton::CaptureButton(const QString& title, const QString& systemImage, const QColor& tint,
                             bool fillWidth, bool isInert, QWidget* parent)
    : CaptureButton(parent) {
    setTitle(title);
    setSystemImage(systemImage);
    setTint(tint);
    setFillWidth(fillWidth);
    setInert(isInert);
}

void CaptureButton::setTitle(const QString& title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    relayout();
}

void CaptureButton::setSystemImage(const QString& name) {
    if (name == systemImage_)
        return;
    systemImage_ = name;
    relayout();
}

void CaptureButton::setTint(const QColor& tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

void CaptureButton::setFillWidth(bool fill) {
    if (fill == fillWidth_)
        return;
    fillWidth_ = fill;
    relayout();
}

void CaptureButton::setInert(bool inert) {
    // Disabled: clicks, the keyboard and accessibility actions do nothing.
    setEnabled(!inert);
    update();
}

void CaptureButton::setCapsuleHeight(std::optional<int> height) {
    if (height == capsuleHeight_)
        return;
    capsuleHeight_ = height;
    relayout();
}

QFont CaptureButton::labelFont() const {
    QFont f = font();
    f.setWeight(QFont::Medium);
    return f;
}

int CaptureButton::iconExtent() const {
    if (systemImage_.isEmpty())
        return 0;
    // The symbol stands as tall as the text's capitals and descenders.
    const QFontMetrics fm(labelFont());
    // With an ascent of 12 and a descent of 4 this gives 14.
    return fm.ascent() + fm.descent() / 2;
}

// The gap counts just when both symbol and title are there. A 14 px symbol and a 40 px title make
// 14 + 5 + 40 = 59 wide.
QSize CaptureButton::labelSize() const {
    const QFontMetrics fm(labelFont());
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int icon = iconExtent();
    const int gap = icon > 0 && textWidth > 0 ? kIconSpacing : 0;
    return {icon + gap + textWidth, qMax(fm.height(), icon)};
}

QSize CaptureButton::sizeHint() const {
    const QSize label = labelSize();
    // A set capsule height replaces the label height and its padding together. Without one, a 59
    // by 16 label gives a hint of 87 by 28.
    const int height = capsuleHeight_ ? *capsuleHeight_ : label.height() + 2 * kVerticalPadding;
    return {label.width() + 2 * kHorizontalPadding, height};
}

// Equal to the hint, so a layout does not squeeze the button below its label and padding.
QSize CaptureButton::minimumSizeHint() const {
    return sizeHint();
}

// Must follow each change that alters sizeHint(); without updateGeometry() the parent layout would
// keep using the old size.
void CaptureButton::relayout() {
    // Fill-width buttons stretch, and share a row equally with their peers.
    setSizePolicy(fillWidth_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QRectF CaptureButton::capsuleRect() const {
    // The capsule keeps its height when the widget is given more.
    const qreal h = qMin<qreal>(height(), sizeHint().height());
    // Centred vertically: a 28 px capsule in a 40 px widget starts at y = 6. A widget shorter than
    // the hint gets a capsule of its own height.
    return QRectF(0, (height() - h) / 2.0, width(), h);
}

// Limits clicks to the rounded shape, so the corners outside it do not press the button. Adding
// half a pixel tests the middle of the pixel under the pointer instead of its top-left corner.
bool CaptureButton::hitButton(const QPoint& pos) const {
    const QRectF r = capsuleRect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return capsule.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void CaptureButton::changeEvent(QEvent* event) {
    // Label and symbol sizes both come from the font, so a new font changes the hint.
    if (event->type() == QEvent::FontChange)
        relayout();
    QAbstractButton::changeEvent(event);
}

void CaptureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kInertOpacity);

    const QRectF capsule = capsuleRect();
    const qreal radius = capsule.height() / 2;
    QColor fill = tint_;
    // Pressed wins over hovered. The factors are percentages: 118 divides the colour's brightness
    // by 1.18, and 106 multiplies it by 1.06.
    if (isDown())
        fill = fill.darker(118);
    else if (underMouse() && isEnabled())
        fill = fill.lighter(106);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(capsule, radius, radius);

    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ring, 2));
        // The 2 px pen is centred on its path, so moving the path in by 1 px keeps the whole ring
        // inside the capsule; the radius shrinks by the same amount to stay parallel to the edge.
        p.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    // The label, centred in the capsule (for fill-width buttons, across the
    // whole width given to it).
    const QSize label = labelSize();
    const QFontMetrics fm(labelFont());
    // A label wider than the capsule gives a negative offset and overhangs equally on both sides.
    qreal x = capsule.left() + (capsule.width() - label.width()) / 2.0;
    const qreal centreY = capsule.center().y();
    const int icon = iconExtent();
    if (icon > 0) {
        const QPixmap pm = Icons::pixmap(systemImage_, QSize(icon, icon), Palette::captureLabel(),
                                         Icons::pixelRatio(p));
        p.drawPixmap(QPointF(qRound(x), qRound(centreY - icon / 2.0)), pm);
        x += icon + (text().isEmpty() ? 0 : kIconSpacing);
    }
    if (!text().isEmpty()) {
        p.setFont(labelFont());
        p.setPen(Palette::captureLabel());
        // Centres the span from ascent to descent. With a centre at 14, an ascent of 12 and a
        // descent of 4, the baseline is 18 and the text runs from 6 to 22.
        const qreal baseline = centreY + (fm.ascent() - fm.descent()) / 2.0;
        p.drawText(QPointF(qRound(x), qRound(baseline)), text());
    }
}

} // namespace kr::ui
