#pragma once

#include "KRDocuments/AttributedText.h"
#include "KRDocuments/TextRange.h"
#include "text/ParagraphMarkers.h"

#include <QTextEdit>
#include <functional>
#include <optional>
#include <vector>

namespace kr::ui {

// Read-only, selectable styled text that is produced for the width it is given
// and asks its layout for the height it needs at that width (it never scrolls
// itself). A new rendering replaces only the paragraphs that differ from the
// shown ones and keeps the reader's selection where it still fits; a rendering
// equal to the shown one changes nothing.
class SelectableTextView : public QTextEdit {
    Q_OBJECT

public:
    using Content = std::function<AttributedText(qreal width)>;
    using Height = std::function<qreal(qreal width)>;

    explicit SelectableTextView(QWidget* parent = nullptr);

    // The text at a width and the height it needs there; rendering follows.
    void setContent(Content content, Height height);
    void setMarkers(const std::optional<ParagraphMarkers>& markers);
    const std::optional<ParagraphMarkers>& markers() const { return markers_; }

    // Renders for the present width; nothing happens at a width of 0 or when
    // the rendering equals what is shown.
    void redraw();

    const AttributedText& shown() const { return shown_; }
    const QString& shownString() const { return shownString_; }
    // The top of the line holding a character of the shown text, as laid out
    // at the present width.
    std::optional<qreal> lineTop(qsizetype index) const;
    const std::vector<TextRange>& paragraphRanges() const { return paragraphRanges_; }
    // How many renderings were written and how many blocks the last one wrote.
    int redrawCount() const { return redrawCount_; }
    int lastWrittenBlocks() const { return lastWrittenBlocks_; }

    bool hasHeightForWidth() const override { return true; }
    // The height function rounded up to a whole point, for a width above 0
    // that is a number; otherwise the widget's default sizing.
    int heightForWidth(int width) const override;
    static std::optional<int> sizeThatFits(qreal width, const Height& height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    Content content_;
    Height height_;
    std::optional<ParagraphMarkers> markers_;
    AttributedText shown_;
    QString shownString_;
    std::vector<TextRange> paragraphRanges_;
    qreal renderedWidth_ = -1;
    int redrawCount_ = 0;
    int lastWrittenBlocks_ = 0;
};

} // namespace kr::ui
