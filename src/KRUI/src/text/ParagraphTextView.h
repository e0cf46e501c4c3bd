#pragma once

#include "KRDocuments/AttributedText.h"
#include "KRDocuments/TextRange.h"
#include "text/ParagraphMarkers.h"

#include <QTextEdit>
#include <functional>
#include <optional>
#include <vector>

namespace kr::ui {

// The text of a paragraph column: read-only, selectable, scrolling text with a
// gutter of time labels, a band behind the picked paragraph, search tints and
// a free lane at its trailing edge so text never runs under the scroll bar.
// When its text changes it writes, and so lays out again, only the tail from
// the paragraph where the change begins.
//
// Positions in its document are UTF-16 offsets of its text.
class ParagraphTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit ParagraphTextView(QWidget* parent = nullptr);

    // Told the index of a paragraph the user picked with a click or a
    // selection inside one paragraph.
    std::function<void(int)> onPick;

    const QString& text() const { return text_; }
    const std::optional<ParagraphMarkers>& markers() const { return markers_; }
    void setMarkers(const std::optional<ParagraphMarkers>& markers);
    std::optional<int> pickedRow() const { return pickedRow_; }
    void setPickedRow(std::optional<int> row);
    const std::vector<TextRange>& paragraphRanges() const { return paragraphRanges_; }

    // Replaces the text, writing only the tail from the paragraph in which the
    // two texts first differ.
    void update(const QString& from, const QString& to, qreal gutter);
    using QTextEdit::update;
    // Writes the whole text anew (the gutter changed: every paragraph's indent).
    void rebuild(const QString& to, qreal gutter);
    // The length in UTF-16 units of the common beginning of two texts, never
    // inside a surrogate pair.
    static qsizetype firstDifference(QStringView a, QStringView b);

    // Search tints. With afterEdit, or a new list, every tint is applied anew;
    // otherwise only the old and the new active match are repainted.
    void tint(const std::vector<TextRange>& ranges, std::optional<TextRange> active,
              bool afterEdit);
    const std::vector<TextRange>& tints() const { return tints_; }
    std::optional<TextRange> activeTint() const { return activeTint_; }

    // The paragraph a selection picks: the first one holding its start (its end
    // included), provided the selection does not reach past that paragraph.
    std::optional<int> row(TextRange selection) const;
    // Scrolls a paragraph into view, 4 points below the top, unless part of it
    // is visible already.
    void reveal(int row);
    // Scrolls so that a range is visible.
    void scrollToRange(TextRange range);
    void scrollToEnd();
    // Whether the view shows the end of its text (within 8 points).
    bool isAtEnd() const;
    // Live text: a view that shows the end of its text goes on showing it
    // when it grows shorter or narrower (a line shown under it, a pane
    // beside it), so that the text that comes next is followed as it would
    // have been. Off for a stored document, which keeps its place.
    void setKeepsEnd(bool keeps) { keepsEnd_ = keeps; }

    // The rectangle of a paragraph's glyphs in document coordinates.
    std::optional<QRectF> band(int row) const;

    // What the last change of the text wrote: blocks written, and how many
    // tints the last tint repainted.
    int lastWrittenBlocks() const { return lastWrittenBlocks_; }
    int lastTintRepaints() const { return lastTintRepaints_; }

    // The free lane at the trailing edge: the scroll bar's width plus 4.
    int laneWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void replace(qsizetype from, const AttributedText& tail, std::vector<TextRange> ranges);
    void selectionMoved();
    void showTintsInView();
    void updateLane();
    QTextEdit::ExtraSelection selection(TextRange range, bool active) const;

    QString text_;
    std::optional<ParagraphMarkers> markers_;
    std::optional<int> pickedRow_;
    std::vector<TextRange> paragraphRanges_;
    bool isApplyingText_ = false;
    bool mouseSelecting_ = false;
    std::vector<TextRange> tints_;
    std::optional<TextRange> activeTint_;
    int lastWrittenBlocks_ = 0;
    int lastTintRepaints_ = 0;
    bool keepsEnd_ = false;
};

} // namespace kr::ui
