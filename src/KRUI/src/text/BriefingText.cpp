/*
 * Renders briefing Markdown into a selectable view and keeps a tiny marker widget at the line of
 * the active match. set() stores the inputs, render() turns them into content and then places the
 * marker. A resize only places the marker again, since the lines may wrap differently.
 * matchAnchor() finds such a position for any given width by measuring, without relying on the
 * view's current layout.
 */
#include "text/BriefingText.h"

#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/TextMeasure.h"
#include "text/SelectableTextView.h"
#include "text/TextKit.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace kr::ui {

namespace {

// Bullet marks in the interface's secondary text colour.
QColor secondaryInk() {
    return textkit::secondaryLabel(QApplication::palette());
}

} // namespace

BriefingText::BriefingText(QWidget* parent)
    : QWidget(parent), view_(new SelectableTextView), anchor_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Kept out of the layout, so placeAnchor alone decides where it sits.
    anchor_->setFixedSize(1, 1);
    anchor_->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor_->hide();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BriefingText::set(const QString& text, const SearchHighlights& highlights,
                       const std::optional<QString>& anchorName) {
    // The redraw count lets the first call through even when its arguments equal the initial
    // members, as with an empty text and no matches.
    if (text == text_ && highlights == highlights_ && anchorName == anchorName_ &&
        view_->redrawCount() > 0)
        return;
    text_ = text;
    highlights_ = highlights;
    anchorName_ = anchorName;
    render();
}

void BriefingText::render() {
    // One rendering whatever the width: the text wraps in the view.
    const AttributedText rendered =
        BriefingAttributedText::make(text_, secondaryInk(), false, std::nullopt, highlights_);
    // Both functions hold copies, so they stay valid whenever the view calls them.
    view_->setContent(
        [rendered](qreal) { return rendered; },
        [text = text_](qreal width) { return BriefingAttributedText::height(text, width); });
    placeAnchor();
}

void BriefingText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The ink is read from the application palette during rendering and becomes part of the text,
    // so a new palette needs a new rendering.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        render();
}

QWidget* BriefingText::anchor() const {
    // Asks whether the anchor would show if this widget did, so a match is reported even while the
    // surrounding panel is hidden.
    return anchor_->isVisibleTo(const_cast<BriefingText*>(this)) ? anchor_ : nullptr;
}

std::optional<qreal> BriefingText::matchAnchor(qreal width) const {
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!anchorName_ || !(width > 0))
        return std::nullopt;
    const auto active = highlights_.activeRange();
    if (!active)
        return std::nullopt;
    const AttributedText plain = BriefingAttributedText::make(text_, secondaryInk());
    // The match is looked up in the rendered string, not in the Markdown source.
    const auto range = SearchHighlights::nsRange(*active, plain.string());
    if (!range)
        return std::nullopt;
    return TextMeasure::top(range->lower, plain, width);
}

void BriefingText::placeAnchor() {
    // The shown text is laid out already; measuring it again is not needed.
    std::optional<qreal> top;
    if (anchorName_ && width() > 0)
        if (const auto active = highlights_.activeRange())
            if (SearchHighlights::nsRange(*active, view_->shownString()))
                top = view_->lineTop(active->lower);
    if (!top) {
        anchor_->hide();
        // Clearing the name too keeps a search by object name from finding an anchor left at an
        // old match.
        anchor_->setObjectName(QString());
        return;
    }
    anchor_->setObjectName(*anchorName_);
    anchor_->move(0, static_cast<int>(*top));
    anchor_->show();
}

void BriefingText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAnchor();
}

} // namespace kr::ui
