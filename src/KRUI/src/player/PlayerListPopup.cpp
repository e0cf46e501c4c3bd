/*
 * Builds a popup of checkable rows, places it by its owner button and reports what happens to it
 * through signals. setRows() makes one ListRow per choice and ties its click to chosen() and
 * close(); popUp() then measures the rows, picks a position, shows the list and focuses the
 * checked row. The show and hide events become shown() and closed(). A list serves one opening,
 * because closing it deletes it.
 */
#include "player/PlayerListPopup.h"

#include "kit/Icons.h"
#include "player/ListButtonView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace kr::ui {

namespace {

// One row: the text, room, and the check mark on the current choice.
class ListRow final : public QAbstractButton {
public:
    ListRow(const QString& text, bool checked, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setChecked(checked);
        setAccessibleName(text);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
        setFixedHeight(PlayerListPopup::rowHeight);
    }

    QSize sizeHint() const override {
        // Rounded up, with a pixel to spare: eliding measures more finely.
        const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(this->text()))) + 1;
        // A text of 59.3 px counts as 61, so the row asks for 34 + 61 + 24 + 13 = 132 px.
        // paintEvent() takes the same 71 px off again, which leaves the text its 61.
        return {PlayerListPopup::rowPadding * 2 + text + PlayerListPopup::checkSpacing + checkSize,
                PlayerListPopup::rowHeight};
    }

protected:
    // A chosen row stays as it is: the list reports the choice and closes.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || (hasFocus() && keyboardFocus_)) {
            QColor wash = palette().color(QPalette::Highlight);
            wash.setAlphaF(0.18f);
            p.fillRect(rect().adjusted(4, 1, -4, -1), wash);
        }
        const QColor ink = palette().color(QPalette::WindowText);
        p.setPen(ink);
        // The room for the mark is kept free on unchecked rows too, so a long text is cut at the
        // same place whether or not its row is checked.
        const QRect textRect = rect().adjusted(
            PlayerListPopup::rowPadding, 0,
            -(PlayerListPopup::rowPadding + PlayerListPopup::checkSpacing + checkSize), 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        if (isChecked()) {
            const QPixmap mark =
                Icons::pixmap(QStringLiteral("checkmark"), QSize(checkSize, checkSize), ink,
                              Icons::pixelRatio(p));
            p.drawPixmap(width() - PlayerListPopup::rowPadding - checkSize,
                         (height() - checkSize) / 2, mark);
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        // Focus given when the list opens is not shown; focus moved with the
        // keyboard is.
        keyboardFocus_ =
            event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    static constexpr int checkSize = 13;
    bool keyboardFocus_ = false;
};

} // namespace

PlayerListPopup::PlayerListPopup(ListButtonView* owner, int minimumWidth)
    : QFrame(owner, Qt::Popup), owner_(owner), minimumWidth_(minimumWidth) {
    // Closing deletes the list with its rows, so each opening needs a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The press that closes the list is not handed on: a press on the list's
    // own button must not open it again (the button is told instead).
    setAttribute(Qt::WA_NoMouseReplay);
    // It takes the palette of the window it opens from.
    setAttribute(Qt::WA_WindowPropagation);
    setAutoFillBackground(true);
    // The interface font, not that of the button it opens from.
    QFont f = QApplication::font(this);
    // The window propagation set above would bring in the owner's font as well; with every
    // property marked as set, none is inherited.
    f.setResolveMask(QFont::AllPropertiesResolved);
    setFont(f);
    setFrameShape(QFrame::StyledPanel);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout_->setSpacing(0);
}

void PlayerListPopup::setRows(const QList<Row>& rows) {
    // Equal rows keep their widgets, and with them the focus.
    if (rows == rows_ && !rows_.isEmpty())
        return;
    rows_ = rows;
    // Taken before the new rows join the layout, because rowWidgets() reads the layout and the
    // loop below deletes whatever is in this list.
    const QList<QWidget*> old = rowWidgets();
    QWidget* focused = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        auto* row = new ListRow(rows[i].text, rows[i].checked, this);
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            // The choice goes out before closed(). close() only schedules the deletion, so the
            // clicked row outlives its own signal.
            emit chosen(i);
            close();
        });
        layout_->addWidget(row);
        if (rows[i].checked)
            focused = row;
    }
    for (QWidget* w : old)
        delete w;
    // Before the list is visible, popUp() sets the focus instead.
    if (focused && isVisible())
        focused->setFocus();
    fitWidth();
}

// The widest row decides, but never below minimumWidth_: with a minimum of 140, rows of 132 and
// 151 px give 151, plus the frame on both sides. Polishing comes first so that the style's fonts
// and frame are the ones measured.
void PlayerListPopup::fitWidth() {
    ensurePolished();
    int width = minimumWidth_;
    for (QWidget* w : rowWidgets()) {
        w->ensurePolished();
        width = std::max(width, w->sizeHint().width());
    }
    setFixedWidth(width + 2 * frameWidth());
    adjustSize();
}

QList<QWidget*> PlayerListPopup::rowWidgets() const {
    QList<QWidget*> out;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* w = layout_->itemAt(i)->widget())
            out.append(w);
    return out;
}

void PlayerListPopup::popUp() {
    fitWidth();
    if (!owner_) {
        show();
        return;
    }
    const QSize size = sizeHint().expandedTo(this->size());
    const QPoint top = owner_->mapToGlobal(QPoint(owner_->width() / 2, 0));
    const QPoint bottom = owner_->mapToGlobal(QPoint(owner_->width() / 2, owner_->height()));
    // For a button whose top centre is at (520, 600), a list of 140 by 176 goes to x = 520 - 70 =
    // 450 and y = 600 - 4 - 176 = 420.
    QPoint at(top.x() - size.width() / 2, top.y() - gap - size.height());
    if (const QScreen* screen = owner_->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() < room.top())
            at.setY(bottom.y() + gap); // no room above: below the button
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow; a list wider than the screen starts at its left edge.
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    }
    move(at);
    show();
    for (QWidget* w : rowWidgets())
        if (static_cast<QAbstractButton*>(w)->isChecked())
            w->setFocus();
}

// A popup also gets presses outside its own area. The button has to be told before the base class
// runs, because that call hides the list and sends closed().
void PlayerListPopup::mousePressEvent(QMouseEvent* event) {
    if (owner_ && !rect().contains(event->position().toPoint())) {
        const QPoint at = owner_->mapFromGlobal(event->globalPosition().toPoint());
        if (owner_->rect().contains(at))
            owner_->beginClosingPress();
    }
    QFrame::mousePressEvent(event); // closes the list on a press outside it
}

void PlayerListPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        // This moves the focus with a Tab or Backtab reason, which ListRow takes as keyboard focus
        // and highlights.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QFrame::keyPressEvent(event);
}

void PlayerListPopup::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    emit shown();
}

// Every way of closing ends in a hide, so closed() comes after a choice and after a dismissal
// alike.
void PlayerListPopup::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace kr::ui
