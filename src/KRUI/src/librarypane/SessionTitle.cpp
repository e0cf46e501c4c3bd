/*
 * Key presses, focus changes and outside clicks around a line field become the owner's callbacks
 * and signals. Showing the widget focuses the field and then, in an active window, puts an event
 * filter on the whole application. A press elsewhere in that window clears the field's focus, and
 * the resulting FocusOut comes back through eventFilter to report the loss. A hide by the
 * application removes the filter before commit runs.
 */
#include "librarypane/SessionTitle.h"

#include "KRCore/Messages.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kr::ui {

QFont SessionTitle::headlineFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

SessionTitle::SessionTitle(const QString& draft, Actions actions, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(draft, this)), actions_(std::move(actions)) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    layout->addWidget(field_);
    field_->setFrame(false);
    field_->setFont(headlineFont(font()));
    field_->setPlaceholderText(KestrelRoom::tr("Title"));
    field_->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    field_->installEventFilter(this);
    setFocusProxy(field_);
    // textEdited fires for typing but not for setText, so a draft set by code is not reported
    // back.
    connect(field_, &QLineEdit::textEdited, this, &SessionTitle::draftEdited);
}

SessionTitle::~SessionTitle() {
    stopWatching();
}

QString SessionTitle::draft() const {
    return field_->text();
}

void SessionTitle::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    emit focusedChanged(focused);
}

void SessionTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(outer, cornerRadius, cornerRadius);
    painter.fillPath(path, palette().color(QPalette::Base));
    // The ring lies inside the outline.
    QColor ring = palette().color(QPalette::Highlight);
    ring.setAlphaF(0.6);
    // A pen is centred on its path, so the rectangle shrinks by half the ring: a width of 3 gives
    // 1.5 on each side and a corner radius of 4.5.
    const qreal half = ringWidth / 2.0;
    painter.setPen(QPen(ring, ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer.adjusted(half, half, -half, -half), cornerRadius - half,
                            cornerRadius - half);
}

void SessionTitle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    field_->setFocus(Qt::OtherFocusReason);
    // Set here as well because an inactive window delivers no FocusIn yet; if one did arrive, the
    // equality check in setFocused prevents a second signal.
    setFocused(true);
    startWatching();
}

void SessionTitle::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only a hide by the application ends the editing; a minimized window
    // hides its widgets too.
    if (event->spontaneous())
        return;
    stopWatching();
    if (actions_.commit)
        actions_.commit();
}

void SessionTitle::startWatching() {
    if (watching_)
        return;
    QWidget* window = this->window();
    // Like a monitor bound to the key window: without an active window only a
    // loss of focus ends the editing.
    if (!window || QApplication::activeWindow() != window)
        return;
    watchedWindow_ = window;
    qApp->installEventFilter(this);
    watching_ = true;
}

void SessionTitle::stopWatching() {
    if (!watching_)
        return;
    qApp->removeEventFilter(this);
    watching_ = false;
    watchedWindow_ = nullptr;
}

// Climbs the parent chain, so child widgets of the field count as inside. The rounded margin
// around the field does not: a press there takes the focus too.
bool SessionTitle::isInside(QObject* object) const {
    for (QObject* o = object; o; o = o->parent())
        if (o == field_)
            return true;
    return false;
}

bool SessionTitle::eventFilter(QObject* watched, QEvent* event) {
    // While the watch is on, an event for the field can pass here twice, first through the
    // application's filter and then through the field's own. Returning true for a key stops it at
    // the first, so commit or cancel runs once; repeated focus events are absorbed by setFocused.
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress) {
            // Both keys end here: passed on, Return would reach the list and
            // start renaming the row again.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                if (actions_.cancel)
                    actions_.cancel();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (actions_.commit)
                    actions_.commit();
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        if (event->type() == QEvent::FocusOut) {
            // Another application taking over, or the field's own context menu,
            // leaves the editing as it is.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                setFocused(false);
        }
        return QWidget::eventFilter(watched, event);
    }
    // The widget test makes the cast below valid and skips the QWindow that receives the press
    // before the widgets do.
    if (watching_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto button = static_cast<QMouseEvent*>(event)->button();
        const bool counted =
            button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
        // A context menu is a window of its own, so presses in it fail the window test. Once the
        // focus is cleared, the same press passed on to parent widgets does nothing more.
        if (counted && watchedWindow_ && widget->window() == watchedWindow_ && !isInside(widget) &&
            field_->hasFocus()) {
            // The press goes on to whatever is under the pointer.
            field_->clearFocus();
        }
    }
    return false;
}

} // namespace kr::ui
