#include "kit/FollowsNewestText.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace kr::ui {

FollowsNewestText::FollowsNewestText(QAbstractScrollArea* area, const QString& text)
    : QObject(area), appliedText_(text) {
    attach(area);
}

void FollowsNewestText::attach(QAbstractScrollArea* area) {
    if (bar_)
        disconnect(bar_, nullptr, this, nullptr);
    area_ = area;
    bar_ = area ? area->verticalScrollBar() : nullptr;
    if (bar_) {
        connect(bar_, &QScrollBar::valueChanged, this, &FollowsNewestText::scrolled);
        // Content can grow in the same turn as the text change that caused it
        // (before update() has decided whether to follow) or in later layout
        // passes; handling growth on the next turn sees the decision either way.
        connect(bar_, &QScrollBar::rangeChanged, this, &FollowsNewestText::resized,
                Qt::QueuedConnection);
    }
    measureEnd();
}

void FollowsNewestText::measureEnd() {
    if (!bar_)
        return; // without a scroll area the last measure stands
    isAtEnd_ = bar_->value() >= bar_->maximum() - kEndTolerance;
}

void FollowsNewestText::scrolled() {
    measureEnd();
    if (!isAtEnd_)
        isFollowing_ = false;
}

void FollowsNewestText::resized() {
    if (isFollowing_) {
        scrollToEnd();
        return;
    }
    measureEnd();
}

void FollowsNewestText::update(const QString& text, bool isSearching) {
    if (text == appliedText_)
        return;
    const bool follow =
        !isSearching && (appliedText_.isEmpty() || isAtEnd_) && text.startsWith(appliedText_);
    appliedText_ = text;
    isFollowing_ = follow;
    // Once the view has taken the new text: to the end, or a fresh measure.
    QTimer::singleShot(0, this, [this, follow] {
        if (follow)
            scrollToEnd();
        else
            measureEnd();
    });
}

void FollowsNewestText::scrollToEnd() {
    if (!bar_)
        return;
    bar_->setValue(bar_->maximum());
    measureEnd();
}

} // namespace kr::ui
