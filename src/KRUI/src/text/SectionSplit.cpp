/*
 * Stacks two views with a handle between them and divides the height by a share. The handle calls
 * dragTo while the pointer moves and endDrag on release; until then dragging_ overrides share_ in
 * topHeight, and relayout places the three widgets from that. The signal is emitted by write, not
 * by setShare or dragTo.
 */
#include "text/SectionSplit.h"

#include "KRCore/UserDefaults.h"
#include "text/SectionSplitHandle.h"
#include "text/SectionSplitLayout.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kr::ui {

SectionSplit::SectionSplit(QWidget* top, QWidget* bottom, QWidget* parent)
    : QWidget(parent), top_(top), bottom_(bottom), handle_(nullptr),
      share_(SectionSplitLayout::defaultShare) {
    top_->setParent(this);
    handle_ = new SectionSplitHandle(this);
    bottom_->setParent(this);
}

void SectionSplit::setShare(double share) {
    share_ = share;
    relayout();
}

QSize SectionSplit::sizeHint() const {
    const QSize a = top_->sizeHint().expandedTo({0, 0});
    const QSize b = bottom_->sizeHint().expandedTo({0, 0});
    return {std::max(a.width(), b.width()),
            a.height() + int(SectionSplitLayout::handleHeight) + b.height()};
}

QSize SectionSplit::minimumSizeHint() const {
    return {0, int(SectionSplitLayout::handleHeight)};
}

double SectionSplit::room() const {
    return SectionSplitLayout::room(height());
}

double SectionSplit::topHeight() const {
    return SectionSplitLayout::topHeight(dragging_.value_or(share_), room());
}

void SectionSplit::dragTo(double translation) {
    if (!dragStart_)
        dragStart_ = topHeight();
    // The translation counts from the press and is added to the height at the start of the drag,
    // so rounding does not add up: from 300, moves of 20 and then 50 ask for 320 and then 350.
    dragging_ = SectionSplitLayout::share(*dragStart_ + translation, room());
    relayout();
}

void SectionSplit::endDrag() {
    if (dragging_) {
        const double share = *dragging_;
        // Cleared before write, whose layout would otherwise still follow the drag.
        dragging_.reset();
        dragStart_.reset();
        write(share);
        return;
    }
    dragStart_.reset();
}

void SectionSplit::write(double share) {
    share_ = share;
    relayout();
    emit shareWritten(share);
}

void SectionSplit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void SectionSplit::relayout() {
    const double r = room();
    const int w = width();
    const int topH = static_cast<int>(std::lround(topHeight()));
    // The bottom gets what the rounded top leaves: a room of 501 and a top of 300.6 give 301 and
    // 200.
    const int bottomH = std::max(0, static_cast<int>(std::lround(r)) - topH);
    const int handleH = static_cast<int>(SectionSplitLayout::handleHeight);
    top_->setGeometry(0, 0, w, topH);
    handle_->setGeometry(0, topH, w, handleH);
    bottom_->setGeometry(0, topH + handleH, w, bottomH);
}

} // namespace kr::ui
