#include "text/SelectableTextView.h"

#include "KRDocuments/TranscriptParagraphs.h"

#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

namespace kr::ui {

SelectableTextView::SelectableTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableTextView::setContent(Content content, Height height) {
    content_ = std::move(content);
    height_ = std::move(height);
    updateGeometry();
    redraw();
}

void SelectableTextView::setMarkers(const std::optional<ParagraphMarkers>& markers) {
    if (markers == markers_)
        return;
    markers_ = markers;
    viewport()->update();
}

void SelectableTextView::redraw() {
    if (!content_ || width() <= 0)
        return;
    renderedWidth_ = width();
    AttributedText next = content_(width());
    if (next == shown_)
        return;
    const QTextCursor before = textCursor();
    const qsizetype length = next.length();
    const bool fits = std::max(before.anchor(), before.position()) <= length;

    lastWrittenBlocks_ = AttributedText::update(*document(), shown_, next);
    ++redrawCount_;
    shown_ = std::move(next);
    shownString_ = shown_.string();
    paragraphRanges_ = TranscriptParagraphs::paragraphSpans(shownString_);

    QTextCursor now = textCursor();
    const int anchor = fits ? before.anchor() : 0;
    const int position = fits ? before.position() : 0;
    if (now.anchor() != anchor || now.position() != position) {
        now.setPosition(anchor);
        now.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(now);
    }
    updateGeometry();
}

std::optional<int> SelectableTextView::sizeThatFits(qreal width, const Height& height) {
    if (!height || !std::isfinite(width) || !(width > 0))
        return std::nullopt;
    const qreal h = std::ceil(height(width));
    if (!(h > 0))
        return std::nullopt;
    return static_cast<int>(h);
}

int SelectableTextView::heightForWidth(int width) const {
    // At the width it is laid out for, the view's own layout knows the height
    // already, kept up to date paragraph by paragraph.
    if (content_ && width > 0 && width == renderedWidth_ && !shown_.isEmpty() &&
        document()->textWidth() == width)
        return static_cast<int>(std::ceil(document()->size().height()));
    if (const auto h = sizeThatFits(width, height_))
        return *h;
    return QTextEdit::heightForWidth(width);
}

std::optional<qreal> SelectableTextView::lineTop(qsizetype index) const {
    if (index < 0 || index >= shown_.length())
        return std::nullopt;
    document()->size(); // finishes the layout
    const QTextBlock block = document()->findBlock(static_cast<int>(index));
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || !layout)
        return std::nullopt;
    const QTextLine line = layout->lineForTextPosition(static_cast<int>(index - block.position()));
    if (!line.isValid())
        return std::nullopt;
    return layout->position().y() + line.y();
}

QSize SelectableTextView::sizeHint() const {
    const int w = width() > 0 ? width() : 320;
    const auto h = sizeThatFits(w, height_);
    return {w, h ? *h : 0};
}

void SelectableTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // Changes of half a point or less keep the present rendering.
    if (std::abs(event->size().width() - renderedWidth_) > 0.5 || shown_.isEmpty())
        redraw();
}

void SelectableTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (!markers_)
        return;
    QPainter p(viewport());
    markers_->draw(p, QRectF(event->rect()), *this, paragraphRanges_, std::nullopt);
}

QMimeData* SelectableTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    const QTextCursor c = textCursor();
    data->setText(shownString_.mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()));
    return data;
}

} // namespace kr::ui
