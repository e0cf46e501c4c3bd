/*
 * Brings a paragraph view up to date with one set of fields, doing only what differs from the set
 * applied before. apply() compares the new fields with the stored ones and works in a fixed order:
 * text, tints, return to the top, active match, picked row. The scrolling steps need the new text
 * in place, and a later one can override an earlier one. A font change rebuilds the view from the
 * same stored text.
 */
#include "text/ParagraphColumn.h"

#include "text/ParagraphTextView.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

// Ranges that cannot be placed in the text are dropped, so the result may be shorter than the
// input and an index into one does not fit the other. The active match is therefore passed on as a
// range.
std::vector<TextRange> convertible(const SearchHighlights& h, const QString& text) {
    std::vector<TextRange> out;
    out.reserve(h.ranges.size());
    for (const TextRange& r : h.ranges)
        if (const auto utf16 = SearchHighlights::nsRange(r, text))
            out.push_back(*utf16);
    return out;
}

std::optional<TextRange> activeOf(const SearchHighlights& h, const QString& text) {
    const auto range = h.activeRange();
    if (!range)
        return std::nullopt;
    return SearchHighlights::nsRange(*range, text);
}

// Labels may differ here, because apply() hands over new markers in any case; only a changed
// gutter, or markers appearing or vanishing, calls for a rebuild.
bool sameGutter(const std::optional<ParagraphMarkers>& a,
                const std::optional<ParagraphMarkers>& b) {
    if (!a || !b)
        return !a && !b;
    return a->gutter == b->gutter;
}

} // namespace

ParagraphColumn::ParagraphColumn(QWidget* parent) : QWidget(parent), view_(new ParagraphTextView) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ParagraphColumn::setOnPick(std::function<void(int)> onPick) {
    view_->onPick = std::move(onPick);
}

void ParagraphColumn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange || !filled_)
        return;
    // Read before the rebuild and put back last. It restores the bar's value, which in another
    // font may show a different line.
    const int scroll = view_->verticalScrollBar()->value();
    view_->rebuild(appliedText_, view_->markers() ? view_->markers()->gutter : 0);
    view_->tint(view_->tints(), view_->activeTint(), true);
    view_->verticalScrollBar()->setValue(scroll);
}

int ParagraphColumn::scrollerTrackStart() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void ParagraphColumn::apply(const Fields& f) {
    view_->setKeepsEnd(f.followsNewest && !f.isSearching);
    // One pass over the two texts answers both whether they are the same and
    // whether the new one extends the old.
    const qsizetype common = ParagraphTextView::firstDifference(appliedText_, f.text);
    // From "ab" to "abc" the common length is 2, the whole old text, so the new one extends it;
    // from "ab" to "axc" it is 1 and does not. An empty old text is extended by any new one.
    const bool extends = common == appliedText_.size();
    const bool changed = !(extends && common == f.text.size());
    const bool textSame = filled_ && !changed;
    const bool gutterSame = sameGutter(view_->markers(), f.markers);
    const bool newDocument = f.document != appliedDocument_;
    appliedDocument_ = f.document;
    bool tinted = false;
    bool followed = false;
    if (!textSame || !gutterSame) {
        // Whether to follow the end is decided on what was shown before.
        const bool atEnd = appliedText_.isEmpty() || view_->isAtEnd();
        // A changed gutter alone never jumps to the end, and a rewritten tail does so only with
        // followsRevisions.
        const bool follow = f.followsNewest && changed && !f.isSearching && atEnd &&
                            (f.followsRevisions || extends);
        const qreal gutter = f.markers ? f.markers->gutter : 0;
        view_->setMarkers(f.markers);
        // An incremental update needs an earlier text laid out with the same gutter; otherwise the
        // view starts over.
        if (gutterSame && filled_)
            view_->update(appliedText_, f.text, gutter);
        else
            view_->rebuild(f.text, gutter);
        appliedText_ = f.text;
        filled_ = true;
        if (follow)
            view_->scrollToEnd();
        followed = follow;
        // Ranges refer to positions in the text, so they are tinted again after a text change even
        // if the highlights are equal.
        view_->tint(convertible(f.highlights, f.text), activeOf(f.highlights, f.text), true);
        appliedHighlights_ = f.highlights;
        tinted = true;
    }
    if (!tinted && !(f.highlights == appliedHighlights_)) {
        // Only the active match moved, so the ranges already placed are reused instead of
        // converted again.
        if (f.highlights.ranges == appliedHighlights_.ranges)
            view_->tint(view_->tints(), activeOf(f.highlights, f.text), false);
        else
            view_->tint(convertible(f.highlights, f.text), activeOf(f.highlights, f.text), false);
        appliedHighlights_ = f.highlights;
    }
    // Comes before the match and the pick, so that either can still move a newly opened document
    // away from its top.
    if (newDocument && !followed)
        view_->verticalScrollBar()->setValue(0);
    view_->setMarkers(f.markers);
    view_->setPickedRow(f.pick ? std::optional<int>(f.pick->row) : std::nullopt);

    const auto match = activeOf(f.highlights, f.text);
    // Scrolls only for a match that differs from the last one, so repeated calls leave the
    // reader's own scrolling alone. Once the match is gone, the same one scrolls again when it
    // returns.
    if (match && match != appliedMatch_)
        view_->scrollToRange(*match);
    appliedMatch_ = match;

    if (!f.pick) {
        appliedToken_.reset();
    } else if (f.pick->token != appliedToken_) {
        // The token tells one pick from the next, so picking the same row again under a new token
        // reveals it again. The side where the pick was made stays still, but records the token
        // too.
        if (f.pick->side != f.side)
            view_->reveal(f.pick->row);
        appliedToken_ = f.pick->token;
    }
}

} // namespace kr::ui
