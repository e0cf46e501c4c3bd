/*
 * Shows one column of paragraphs whose document matches a string position for position, so that
 * paragraph ranges, tints and copied text share the same offsets. New text goes through update or
 * rebuild, which work out the paragraph ranges and where writing starts, and then to replace,
 * which edits the document. Clicks and caret moves run the other way: selectionMoved turns the
 * cursor into a row and hands it to onPick. Since replace leaves the stored tints as they are, a
 * change of text has to be followed by tint with afterEdit set.
 */
#include "text/ParagraphTextView.h"

#include "KRDocuments/TranscriptAttributedText.h"
#include "KRDocuments/TranscriptParagraphs.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cstring>

namespace kr::ui {

namespace {

constexpr int endTolerance = 8;

// The spans come back relative to the view passed in, so they are shifted to positions in the
// whole text: a span 0 to 15 of a tail cut at 120 becomes 120 to 135.
std::vector<TextRange> spansFrom(QStringView text, qsizetype offset) {
    std::vector<TextRange> out = TranscriptParagraphs::paragraphSpans(text);
    for (TextRange& r : out) {
        r.lower += offset;
        r.upper += offset;
    }
    return out;
}

} // namespace

ParagraphTextView::ParagraphTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setLeftMargin(0);
    frame.setRightMargin(0);
    frame.setTopMargin(4);
    frame.setBottomMargin(4);
    doc->rootFrame()->setFrameFormat(frame);

    connect(this, &QTextEdit::cursorPositionChanged, this, &ParagraphTextView::selectionMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ParagraphTextView::showTintsInView);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ParagraphTextView::updateLane);
    updateLane();
}

// Repaints but does not indent anything: the space for the gutter comes from the gutter passed to
// update or rebuild, so a new gutter width needs a rebuild as well.
void ParagraphTextView::setMarkers(const std::optional<ParagraphMarkers>& markers) {
    if (markers == markers_)
        return;
    markers_ = markers;
    viewport()->update();
}

void ParagraphTextView::setPickedRow(std::optional<int> row) {
    if (row == pickedRow_)
        return;
    pickedRow_ = row;
    viewport()->update();
}

// Compares four UTF-16 units at a time and then single units from the start of the word that
// differed: for a difference at unit 6 the first loop stops at 4 and the second goes on to 6. Two
// emoji that share their high surrogate differ at unit 1, and the result steps back to 0.
qsizetype ParagraphTextView::firstDifference(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const auto* pa = a.utf16();
    const auto* pb = b.utf16();
    // Whole words first, then the units of the last one.
    qsizetype i = 0;
    constexpr qsizetype step = sizeof(quint64) / sizeof(char16_t);
    for (; i + step <= n; i += step) {
        quint64 wa, wb;
        // Copied with memcpy because the strings need not be aligned for 64-bit reads.
        std::memcpy(&wa, pa + i, sizeof wa);
        std::memcpy(&wb, pb + i, sizeof wb);
        if (wa != wb)
            break;
    }
    while (i < n && pa[i] == pb[i])
        ++i;
    // The position must start a code point in both texts.
    if (i > 0 && i < a.size() && QChar::isLowSurrogate(pa[i]) && QChar::isHighSurrogate(pa[i - 1]))
        --i;
    return i;
}

// Here from must be the text the document and paragraphRanges_ now hold, and gutter the one it was
// written with, as the paragraphs before the cut are left untouched. The cut is the start of the
// last paragraph beginning at or before the difference: with starts 0, 50 and 120 and a difference
// at 130, two paragraphs are kept and writing starts at 120. Without such a paragraph the whole
// text is written.
void ParagraphTextView::update(const QString& from, const QString& to, qreal gutter) {
    const qsizetype e = firstDifference(from, to);
    size_t kept = 0;
    qsizetype c = 0;
    for (size_t k = paragraphRanges_.size(); k-- > 0;) {
        if (paragraphRanges_[k].lower <= e) {
            kept = k;
            c = paragraphRanges_[k].lower;
            break;
        }
    }
    const QStringView tail = QStringView(to).mid(c);
    // The paragraph at index kept is left out of the copy, since its end may have moved; it is
    // found again in the tail.
    std::vector<TextRange> ranges(paragraphRanges_.begin(),
                                  paragraphRanges_.begin() + static_cast<std::ptrdiff_t>(kept));
    if (!tail.isEmpty())
        for (const TextRange& r : spansFrom(tail, c))
            ranges.push_back(r);
    text_ = to;
    replace(c, TranscriptAttributedText::body(tail, {}, gutter), std::move(ranges));
}

void ParagraphTextView::rebuild(const QString& to, qreal gutter) {
    text_ = to;
    replace(0, TranscriptAttributedText::body(to, {}, gutter), spansFrom(to, 0));
}

void ParagraphTextView::replace(qsizetype from, const AttributedText& tail,
                                std::vector<TextRange> ranges) {
    // The edit and the restored selection can move the caret; while this flag is set
    // selectionMoved ignores that, so new text is not reported as a pick.
    isApplyingText_ = true;
    const qsizetype length = from + tail.length();
    // Read before the edit, because removing the tail pulls cursor positions inside it back to
    // from.
    QTextCursor selection = textCursor();
    const qsizetype anchor = selection.anchor();
    const qsizetype position = selection.position();
    const int scroll = verticalScrollBar()->value();

    QTextCursor cursor(document());
    // One edit block makes the removal and the insertion a single change for the layout.
    cursor.beginEditBlock();
    cursor.setPosition(static_cast<int>(from));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    tail.insertInto(cursor);
    cursor.endEditBlock();
    paragraphRanges_ = std::move(ranges);
    // Counts from the block holding from to the last: with 10 blocks and from in block 7, counted
    // from 0, that is 3.
    lastWrittenBlocks_ = document()->blockCount() - document()->findBlock(int(from)).blockNumber();

    // Keep the reader's selection where it still fits, else a caret at the
    // start; without scrolling to it.
    const bool fits = std::max(anchor, position) <= length;
    // A selection that ends beyond the new text is dropped whole, not shortened: 100 to 140 in a
    // text of length 120 becomes a caret at 0.
    const qsizetype wantAnchor = fits ? anchor : 0;
    const qsizetype wantPosition = fits ? position : 0;
    QTextCursor now = textCursor();
    if (now.anchor() != wantAnchor || now.position() != wantPosition) {
        // The first call moves anchor and caret together, the second moves the caret alone, which
        // also restores a selection made backwards. Setting the cursor can scroll to it, so the
        // old scroll value is put back afterwards.
        now.setPosition(static_cast<int>(wantAnchor));
        now.setPosition(static_cast<int>(wantPosition), QTextCursor::KeepAnchor);
        setTextCursor(now);
        verticalScrollBar()->setValue(scroll);
    }
    viewport()->update();
    isApplyingText_ = false;
}

QTextEdit::ExtraSelection ParagraphTextView::selection(TextRange range, bool active) const {
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(static_cast<int>(range.lower));
    s.cursor.setPosition(static_cast<int>(range.upper), QTextCursor::KeepAnchor);
    s.format = TranscriptAttributedText::matchFormat(active);
    return s;
}

void ParagraphTextView::tint(const std::vector<TextRange>& ranges, std::optional<TextRange> active,
                             bool afterEdit) {
    // After an edit even an equal list is applied again, because the cursors inside the extra
    // selections moved with the text.
    if (afterEdit || ranges != tints_) {
        tints_ = ranges;
        activeTint_ = active;
        lastTintRepaints_ = static_cast<int>(ranges.size());
        showTintsInView();
        return;
    }
    if (active == activeTint_) {
        lastTintRepaints_ = 0;
        return;
    }
    // Counts the old and the new active match: going from one match to another gives 2, from none
    // to one gives 1.
    lastTintRepaints_ = (activeTint_ ? 1 : 0) + (active ? 1 : 0);
    activeTint_ = active;
    showTintsInView();
}

// Tints are extra selections, which never touch the document or its layout.
// Only those meeting the visible part (and a screen around it) are handed to
// the view, so a search with thousands of matches costs what is on screen.
void ParagraphTextView::showTintsInView() {
    QList<QTextEdit::ExtraSelection> shown;
    // The character count includes the document's closing paragraph separator, which is not part
    // of the text.
    const qsizetype storage = document()->characterCount() - 1;
    if (!tints_.empty() && storage > 0) {
        const int h = viewport()->height();
        // With a viewport 600 high the range runs from y -600 to y 1200, one screen beyond either
        // edge.
        const int first = cursorForPosition(QPoint(0, -h)).position();
        const int last = cursorForPosition(QPoint(viewport()->width(), 2 * h)).position();
        // The binary search relies on tints in ascending order that do not overlap. With first at
        // 500 it passes over 480 to 490 and starts at 495 to 505. The loop ends at the first tint
        // that starts after last, and skips one reaching past the end of the document.
        auto it = std::lower_bound(tints_.begin(), tints_.end(), first,
                                   [](const TextRange& r, int v) { return r.upper < v; });
        for (; it != tints_.end() && it->lower <= last; ++it)
            if (it->upper <= storage)
                shown.append(selection(*it, activeTint_ == *it));
    }
    setExtraSelections(shown);
}

std::optional<int> ParagraphTextView::row(TextRange selection) const {
    for (size_t i = 0; i < paragraphRanges_.size(); ++i) {
        const TextRange& p = paragraphRanges_[i];
        if (selection.lower >= p.lower && selection.lower <= p.upper) {
            // With paragraphs 0 to 10 and 11 to 20, a caret at 10 picks row 0, while a selection
            // from 5 to 15 picks none.
            if (selection.upper > p.upper)
                return std::nullopt;
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// An empty selection counts too, so a plain caret picks its paragraph. Changes during a mouse drag
// are held back until the release calls this.
void ParagraphTextView::selectionMoved() {
    if (isApplyingText_ || mouseSelecting_ || !onPick)
        return;
    const QTextCursor c = textCursor();
    if (const auto picked = row({c.selectionStart(), c.selectionEnd()}))
        onPick(*picked);
}

void ParagraphTextView::mousePressEvent(QMouseEvent* event) {
    // Set before the base class runs, since its handler moves the caret and so triggers
    // selectionMoved.
    mouseSelecting_ = true;
    QTextEdit::mousePressEvent(event);
}

void ParagraphTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    mouseSelecting_ = false;
    // Called directly, so a click that leaves the caret where it was still picks the paragraph.
    selectionMoved();
}

// Unites the rectangles of the paragraph's laid-out blocks. There is no band for a row out of
// range, an empty paragraph, one that ends past the document, or one without any laid-out line.
std::optional<QRectF> ParagraphTextView::band(int row) const {
    if (row < 0 || row >= static_cast<int>(paragraphRanges_.size()))
        return std::nullopt;
    const TextRange& p = paragraphRanges_[static_cast<size_t>(row)];
    if (p.isEmpty() || p.upper > document()->characterCount() - 1)
        return std::nullopt;
    QRectF out;
    for (QTextBlock b = document()->findBlock(int(p.lower)); b.isValid() && b.position() < p.upper;
         b = b.next()) {
        const QTextLayout* layout = b.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        out = out.united(layout->boundingRect().translated(layout->position()));
    }
    if (out.isNull())
        return std::nullopt;
    return out;
}

void ParagraphTextView::reveal(int row) {
    const auto rect = band(row);
    if (!rect)
        return;
    QScrollBar* bar = verticalScrollBar();
    const QRectF visible(0, bar->value(), viewport()->width(), viewport()->height());
    if (visible.intersects(*rect))
        return;
    const qreal docHeight = document()->size().height();
    // Held within the scrollable range: in a document 2000 high with a viewport of 500, a
    // paragraph at 1800 gives 1500, not 1796, and one at 2 gives 0.
    const qreal y =
        std::min(std::max(docHeight - visible.height(), 0.0), std::max(rect->top() - 4, 0.0));
    bar->setValue(static_cast<int>(std::lround(y)));
}

void ParagraphTextView::scrollToRange(TextRange range) {
    QTextCursor c(document());
    c.setPosition(static_cast<int>(range.lower));
    QRect r = cursorRect(c);
    c.setPosition(static_cast<int>(range.upper));
    r = r.united(cursorRect(c));
    QScrollBar* bar = verticalScrollBar();
    // The rectangle is in viewport coordinates, so a top of -40 scrolls back by 40. A bottom of
    // 530 in a viewport 500 high scrolls on by 31, as QRect's bottom is the last row inside it. A
    // range that starts above the view is aligned by its top even if its end is also out of sight.
    if (r.top() < 0)
        bar->setValue(bar->value() + r.top());
    else if (r.bottom() > viewport()->height())
        bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
}

void ParagraphTextView::scrollToEnd() {
    document()->documentLayout()->documentSize(); // finishes the layout
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool ParagraphTextView::isAtEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    // With a maximum of 900 the end counts as shown from 892 on. Text that fits without scrolling
    // is at its end too.
    return bar->value() >= bar->maximum() - endTolerance;
}

int ParagraphTextView::laneWidth() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()) + 4;
}

// The text keeps one width whether the scroll bar shows or not: the lane the
// scroll bar takes when it shows stays free when it does not.
void ParagraphTextView::updateLane() {
    const int extent = laneWidth() - 4;
    const bool barShows = verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
    // The visible bar takes its own width outside the viewport. With a bar 14 wide, 18 are kept
    // free either way: 14 plus a margin of 4, or a margin of 18.
    const int right = barShows ? 4 : extent + 4;
    // New margins resize the viewport, which can change the scroll range and lead back here; the
    // comparison ends that cycle.
    if (viewportMargins().right() != right)
        setViewportMargins(0, 0, right, 0);
}

void ParagraphTextView::resizeEvent(QResizeEvent* event) {
    // Decided on the range of the old size, which the base class adjusts.
    const bool atEnd = keepsEnd_ && isAtEnd();
    QTextEdit::resizeEvent(event);
    if (atEnd && !isAtEnd())
        scrollToEnd();
    showTintsInView();
}

void ParagraphTextView::paintEvent(QPaintEvent* event) {
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (pickedRow_) {
        if (const auto rect = band(*pickedRow_)) {
            // This painter must be gone before the base class opens its own on the viewport, hence
            // the inner scope. Painted first, the band lies behind the text.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-offset);
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(0.16f);
            QPainterPath path;
            path.addRoundedRect(QRectF(0, rect->top() - 3, viewport()->width(), rect->height() + 6),
                                4, 4);
            p.fillPath(path, accent);
        }
    }
    QTextEdit::paintEvent(event);
    if (markers_) {
        QPainter p(viewport());
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(-offset);
        // The exposed rectangle is moved into document coordinates, matching the painter's
        // translation.
        markers_->draw(p, QRectF(event->rect()).translated(offset), *this, paragraphRanges_,
                       pickedRow_);
    }
}

QMimeData* ParagraphTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    const QTextCursor c = textCursor();
    // Taken from text_ because a cursor's selectedText would give U+2029 in place of line breaks;
    // the positions fit as both share the same offsets.
    data->setText(text_.mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()));
    return data;
}

} // namespace kr::ui
