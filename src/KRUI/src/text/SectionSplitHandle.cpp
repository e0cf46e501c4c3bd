/*
 * Turns pointer and accessibility input on the divider into calls on its split, and paints the
 * capsule. A press stores the global y, moves pass the distance from it to dragTo, and the release
 * calls endDrag. Accessibility actions and double-clicks skip the drag state and write a share at
 * once.
 */
#include "text/SectionSplitHandle.h"

#include "KRCore/Messages.h"
#include "text/SectionSplit.h"
#include "text/SectionSplitLayout.h"
#include "text/TextKit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kr::ui {

namespace {

// One adjustable element without children: increment moves the divider down
// by 5% of the room, decrement up.
class HandleAccessible : public QAccessibleWidget {
public:
    explicit HandleAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Splitter) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return KestrelRoom::tr("Divider between the transcript and the briefing");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(),
                QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        auto* handle = static_cast<SectionSplitHandle*>(widget());
        if (name == QAccessibleActionInterface::increaseAction())
            handle->adjust(+1);
        else if (name == QAccessibleActionInterface::decreaseAction())
            handle->adjust(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt calls the factory with the names of an object's class and its base classes; a null result
// lets it go on looking.
QAccessibleInterface* handleAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("kr::ui::SectionSplitHandle") && object &&
        object->isWidgetType())
        return new HandleAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

SectionSplitHandle::SectionSplitHandle(SectionSplit* split) : QWidget(split), split_(split) {
    // The static initialiser runs once per process, so further handles do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(handleAccessible);
        return true;
    }();
    (void)installed;
    setFixedHeight(static_cast<int>(SectionSplitLayout::handleHeight));
    setCursor(Qt::SplitVCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setToolTip(KestrelRoom::tr(
        "Drag to share the height between the transcript and the briefing. Double-click to "
        "reset."));
    setAccessibleName(KestrelRoom::tr("Divider between the transcript and the briefing"));
}

// Steps from the height as laid out, not from the stored share: with a room of 600 and a top of
// 360, +1 asks for 390. The result goes through write, so each step is also reported to the host.
void SectionSplitHandle::adjust(int direction) {
    const double room = split_->room();
    const double top = split_->topHeight() + direction * 0.05 * room;
    split_->write(SectionSplitLayout::share(top, room));
}

void SectionSplitHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = textkit::secondaryLabel(palette());
    // Scales the colour's own alpha instead of replacing it: an alpha of 0.5 becomes 0.3 under the
    // pointer and 0.15 otherwise.
    fill.setAlphaF(fill.alphaF() * (hovering_ ? 0.6f : 0.3f));
    const QRectF capsule(width() / 2.0 - 20, height() / 2.0 - 2, 40, 4);
    QPainterPath path;
    path.addRoundedRect(capsule, 2, 2);
    p.fillPath(path, fill);
}

void SectionSplitHandle::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void SectionSplitHandle::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

// Uses the global position because the handle itself moves during the drag, which would shift a
// local y under a resting pointer.
void SectionSplitHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressY_ = event->globalPosition().y();
    event->accept();
}

void SectionSplitHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_ || !(event->buttons() & Qt::LeftButton))
        return;
    const double translation = event->globalPosition().y() - *pressY_;
    // A drag begins after one point of movement.
    if (!split_->dragging() && std::abs(translation) < 1)
        return;
    split_->dragTo(translation);
}

// A click without a drag changes nothing, as endDrag writes a share just when dragTo has set one.
void SectionSplitHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressY_.reset();
    split_->endDrag();
}

// The second press of a double-click arrives here and not in mousePressEvent, so pressY_ stays
// empty after the first release and moving with the button still down starts no drag.
void SectionSplitHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        split_->write(SectionSplitLayout::defaultShare);
}

} // namespace kr::ui
