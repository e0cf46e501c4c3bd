/*
 * Turns mouse, key and assistive presses on a round button into one action, open(), which lights
 * the disc, starts a wait and calls the subclass's showList(). The subclass reports back through
 * listWillShow() and listDidClose(), which track whether the list is up and shorten the wait. A
 * single pending wait, letGo_, puts the light out again. A press that closes an open list takes a
 * separate path through beginClosingPress() and the two closing flags, so that its release does
 * not open the list again.
 */
#include "player/ListButtonView.h"

#include "kit/PlayerInk.h"
#include "kit/PressDisc.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <mutex>

namespace kr::ui {

namespace {

// A list button as assistive technologies see it: a button whose press
// opens the list, or a picker with the chosen value.
class ListButtonAccessible final : public QAccessibleWidget {
public:
    explicit ListButtonAccessible(ListButtonView* button)
        : QAccessibleWidget(button,
                            button->isPicker() ? QAccessible::ComboBox : QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return button()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        // A disabled button offers no action, and doAction() checks again because the state may
        // have changed since the names were read.
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled())
            button()->open();
    }

private:
    ListButtonView* button() const { return static_cast<ListButtonView*>(widget()); }
};

// Returning null for other objects leaves them to Qt's remaining accessibility factories.
QAccessibleInterface* listButtonAccessible(const QString& className, QObject* object) {
    Q_UNUSED(className);
    if (auto* button = qobject_cast<ListButtonView*>(object))
        return new ListButtonAccessible(button);
    return nullptr;
}

} // namespace

ListButtonView::ListButtonView(std::shared_ptr<PlayerTimers> timers, QWidget* parent)
    : QWidget(parent), timers_(timers ? std::move(timers) : PlayerTimers::system()) {
    // The factory is registered with Qt for the whole process, so the flag keeps further buttons
    // from installing it again.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(listButtonAccessible); });
    disc_ = new PressDisc(this);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    syncDisc();
}

ListButtonView::~ListButtonView() {
    if (closingPress_)
        qApp->removeEventFilter(this);
}

void ListButtonView::open() {
    // The long wait must start before showList(): a list that appears during that call runs
    // listWillShow(), whose 100 ms wait replaces the 1000 ms one. In the reverse order the disc
    // would stay lit for the full second.
    setPressed(true);
    letGo(releaseWithoutList);
    showList();
}

void ListButtonView::beginClosingPress() {
    // Like a mouse-down that began while the list was open: the disc lights,
    // and the release that follows, wherever it lands, only lets it go (after
    // a second at the latest).
    closingPress_ = true;
    // Outlives closingPress_, which the filter clears before the release reaches the button;
    // mouseReleaseEvent() still needs to know that this press closed the list.
    pressClosedList_ = true;
    setPressed(true);
    letGo(releaseWithoutList);
    // The release may go to another widget, so the filter sits on the application rather than on
    // this button.
    qApp->installEventFilter(this);
}

void ListButtonView::endClosingPress() {
    // Both the release and the timeout end up here; whichever comes second finds the flag cleared
    // and does nothing.
    if (!closingPress_)
        return;
    closingPress_ = false;
    qApp->removeEventFilter(this);
    setPressed(false);
}

bool ListButtonView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        endClosingPress();
    // The base class returns false, so the release still travels on to its own target.
    return QWidget::eventFilter(watched, event);
}

void ListButtonView::listWillShow() {
    if (!listOpen_) {
        listOpen_ = true;
        emit listOpenChanged(true);
    }
    letGo(releaseAfterShow);
}

void ListButtonView::listDidClose() {
    if (!listOpen_)
        return;
    listOpen_ = false;
    emit listOpenChanged(false);
}

void ListButtonView::letGo(std::chrono::milliseconds after) {
    // The wait belongs to this view: gone with it, it never calls back.
    letGo_ = timers_->after(after, [this] {
        letGo_.reset();
        endClosingPress();
        setPressed(false);
    });
}

void ListButtonView::setPressed(bool pressed) {
    // Dragging calls this for every mouse move; the check limits repaints and signals to real
    // changes.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    syncDisc();
    emit pressedChanged(pressed);
}

void ListButtonView::syncDisc() {
    disc_->update(pressed_, PlayerInk::of(palette()).discColor());
}

void ListButtonView::paintDisc(QPainter& painter) const {
    const QPointF centre = QRectF(rect()).center();
    disc_->paint(painter, QRectF(centre.x() - discDiameter / 2.0, centre.y() - discDiameter / 2.0,
                                 discDiameter, discDiameter));
}

QColor ListButtonView::glyphInk() const {
    return PlayerInk::of(palette()).color(PlayerInk::kGlyphStrength *
                                          (isEnabled() ? 1.0 : PlayerInk::kDisabledStrength));
}

void ListButtonView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignored presses pass on to the parent widget.
        event->ignore();
        return;
    }
    // A press that closed the open list reaches the button, if at all, after
    // the list has gone; the list told us about it.
    pressClosedList_ = listOpen_ || closingPress_;
    setPressed(true);
}

void ListButtonView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging off the button puts the light out and dragging back lights it again, before
    // anything is opened.
    if (event->buttons() & Qt::LeftButton)
        setPressed(rect().contains(event->position().toPoint()));
}

void ListButtonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // After open() the disc stays lit until its wait ends, while a release outside, or one that
    // ends a closing press, puts it out at once.
    if (rect().contains(event->position().toPoint()) && !pressClosedList_)
        open();
    else
        setPressed(false);
    pressClosedList_ = false;
}

void ListButtonView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the list already open the key is still consumed, but nothing is opened twice.
        if (!listOpen_)
            open();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ListButtonView::changeEvent(QEvent* event) {
    // The disc keeps the colour it was last given, so a new palette has to be handed to it.
    if (event->type() == QEvent::PaletteChange)
        syncDisc();
    QWidget::changeEvent(event);
}

} // namespace kr::ui
