#include "KRDocuments/PdfRenderer.h"

#include "KRDocuments/PdfPagination.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace kr {

AttributedText PdfRenderer::forPaper(const AttributedText& text) {
    AttributedText out;
    for (AttributedText::Paragraph p : text.paragraphs()) {
        // No ligatures where the script does without them: a PDF reader
        // extracts a ligature as one character ("ﬁ"), and the text must read
        // back as it was written (copying, searching, checking its marks).
        p.base.setFontStyleStrategy(QFont::PreferNoShaping);
        for (AttributedText::Run& run : p.runs)
            run.format.setFontStyleStrategy(QFont::PreferNoShaping);
        out.appendParagraph(std::move(p));
    }
    return out;
}

namespace {

// The paragraphs [from, to) of the printed text laid out in a document of
// their own, as the whole document would lay them out.
class Slice {
public:
    Slice(const QList<AttributedText::Paragraph>& paragraphs, qsizetype from, qsizetype to,
          QPdfWriter& writer, qreal width) {
        document_.setUndoRedoEnabled(false);
        // Fonts are measured as the PDF engine draws them, unhinted.
        document_.documentLayout()->setPaintDevice(&writer);
        document_.setUseDesignMetrics(true);
        document_.setDocumentMargin(0);
        if (!paragraphs.isEmpty())
            document_.setDefaultFont(paragraphs.front().base.font());
        document_.setTextWidth(width);
        AttributedText part;
        for (qsizetype i = from; i < to; ++i)
            part.appendParagraph(paragraphs[i]);
        QTextCursor cursor(&document_);
        cursor.beginEditBlock();
        // The last paragraph is shown as one that more text follows, as it is
        // in the whole document.
        part.insertInto(cursor, to < paragraphs.size());
        cursor.endEditBlock();
        document_.size(); // lays the slice out, once
    }

    QTextBlock begin() const { return document_.begin(); }

private:
    QTextDocument document_;
};

// Draws the pages into `pdf`; the page count, or nothing when the engine fails.
//
// The text is laid out a slice of paragraphs at a time, each slice drawn and
// dropped before the next is laid out. A long transcript laid out whole holds
// tens of megabytes of layout while its pages are written, and the PDF
// engine takes two large buffers for every page it writes: with that much in
// use they no longer fit where the allocator keeps freed memory, and are
// mapped and returned to the system again for every page, so that the pages
// of a long document each cost more than those of a short one. A slice keeps
// what is in use small, and every page costs the same.
//
// Lines are placed exactly where one document would place them: each slice
// after the first starts with the last paragraph of the one before (laid out
// again, not drawn again), so the spacing between the two is the whole
// document's, and its positions move by the distance between that
// paragraph's two placements. Layout positions are whole 64ths of a point,
// so the sums are exact.
std::optional<int> draw(const AttributedText& text, QSizeF paper, qsizetype sliceCharacters,
                        QByteArray& pdf) {
    constexpr qreal margin = PdfRenderer::margin;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One unit is one point.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));

    const AttributedText printed = PdfRenderer::forPaper(text);
    const QList<AttributedText::Paragraph>& paragraphs = printed.paragraphs();
    const qreal width = paper.width() - 2 * margin;

    QPainter painter;
    if (!painter.begin(&writer))
        return std::nullopt;
    painter.setPen(Qt::black);
    PdfPagination::Pager pager(paper.height() - 2 * margin);
    int pages = 1;
    qreal lastTop = 0; // the last paragraph laid out, where the whole document has it
    qsizetype from = 0;
    // An empty text is laid out too: one empty page, as any text starts one.
    do {
        qsizetype to = from;
        qsizetype characters = 0;
        while (to < paragraphs.size() && (to == from || characters < sliceCharacters))
            characters += paragraphs[to++].text.size() + 1;
        const bool continues = from > 0;
        const Slice slice(paragraphs, continues ? from - 1 : from, to, writer, width);
        QTextBlock block = slice.begin();
        qreal shift = 0;
        if (continues) {
            shift = lastTop - block.layout()->position().y();
            block = block.next();
        }
        for (; block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (!layout)
                continue;
            const QPointF origin = layout->position() + QPointF(0, shift);
            lastTop = origin.y();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const qreal top = origin.y() + line.y();
                if (pager.startsPage({top, top + line.height()})) {
                    if (!writer.newPage())
                        return std::nullopt;
                    ++pages;
                }
                line.draw(&painter,
                          QPointF(origin.x() + margin, origin.y() + margin - pager.pageTop()));
            }
        }
        from = to;
    } while (from < paragraphs.size());
    if (!painter.end())
        return std::nullopt;
    return pages;
}

} // namespace

std::optional<PdfRenderer::Pages> PdfRenderer::render(const AttributedText& text, QSizeF paper,
                                                      qsizetype sliceCharacters) {
    Pages pages;
    const auto count = draw(text, paper, sliceCharacters, pages.pdf);
    if (!count)
        return std::nullopt;
    pages.count = *count;
    return pages;
}

} // namespace kr
