#include "KRDocuments/PdfRenderer.h"

#include "KRDocuments/PdfPagination.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// Characters the engine prints no glyph for, though they are text: the
// joiners and breaks without width.
bool isInvisibleText(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x200B && u <= 0x200D) || u == 0x2060;
}

// Draws the characters [from, to) of a line, in their own colours.
void drawPiece(QPainter& painter, const QTextBlock& block, const QTextLine& line, QPointF at,
               int from, int to) {
    if (from >= to)
        return;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = std::max(from, fragment.position() - block.position());
        const int end = std::min(to, fragment.position() - block.position() + fragment.length());
        if (start >= end)
            continue;
        const QBrush brush = fragment.charFormat().foreground();
        painter.save();
        if (brush.style() != Qt::NoBrush)
            painter.setPen(QPen(brush, 0));
        for (const QGlyphRun& run : line.glyphRuns(start, end - start))
            painter.drawGlyphRun(at, run);
        painter.restore();
    }
}

// Where an invisible character at `index` stands: a hair past the glyphs of
// the character before it in reading order (right of them, or left of them
// in right-to-left text), a place inside a joined emoji that the cursor never
// takes; none when nothing precedes it on the line.
struct Place {
    qreal x = 0;
    bool rightToLeft = false;
};

std::optional<Place> placeOf(const QTextLine& line, const QString& text, int index) {
    int previous = index - 1;
    if (previous > line.textStart() && text[previous].isLowSurrogate() &&
        text[previous - 1].isHighSurrogate())
        --previous;
    if (previous < line.textStart())
        return std::nullopt;
    std::optional<Place> place;
    for (const QGlyphRun& run : line.glyphRuns(previous, index - previous)) {
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        const bool rtl = run.isRightToLeft();
        for (qsizetype g = 0; g < positions.size() && g < advances.size(); ++g) {
            const qreal edge =
                rtl ? positions[g].x() + 0.01 : positions[g].x() + advances[g].x() - 0.01;
            if (!place)
                place = Place{edge, rtl};
            else
                place->x = rtl ? std::min(place->x, edge) : std::max(place->x, edge);
        }
    }
    return place;
}

// Draws one invisible character as its own glyph of the font of its text.
void drawInvisible(QPainter& painter, const QTextBlock& block, const QTextLine& line, QPointF at,
                   QChar c, int index, qreal x) {
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + index + 1);
    const QFont format = cursor.charFormat().font();
    QRawFont font = QRawFont::fromFont(format);
    // One unit is one point: the character takes the size of its text, so
    // that a reader keeps it in the same word.
    if (format.pointSizeF() > 0)
        font.setPixelSize(format.pointSizeF());
    const QList<quint32> glyph = font.glyphIndexesForString(QString(c));
    if (!font.isValid() || glyph.size() != 1 || glyph[0] == 0)
        return;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyph);
    run.setPositions({QPointF(x, line.y() + line.ascent())});
    painter.drawGlyphRun(at, run);
}

// Draws a line of the text. The engine prints no glyph for a zero-width
// joiner, non-joiner, space or word joiner, so they would be lost from the
// page's text: a joined emoji (woman, joiner, laptop) would read back as two.
// A reader takes left-to-right text in the order it is drawn, so a line that
// holds one is drawn in pieces in the text's order, each such character as
// its own glyph (empty and without width) where it stands, and the text layer
// keeps every character. Right-to-left text is read back by place, and drawn
// in pieces its words would come back out of order: a line that holds any is
// drawn whole, as is every other line.
void drawLine(QPainter& painter, const QTextBlock& block, const QTextLine& line, QPointF at) {
    const QString text = block.text();
    const int start = line.textStart();
    const int end = std::min<int>(start + line.textLength(), int(text.size()));
    std::vector<std::pair<int, qreal>> invisible;
    for (int i = start; i < end; ++i) {
        const QChar::Direction d = text[i].direction();
        if (d == QChar::DirR || d == QChar::DirAL) {
            invisible.clear();
            break;
        }
        if (!isInvisibleText(text[i]))
            continue;
        if (const auto place = placeOf(line, text, i); place && !place->rightToLeft)
            invisible.emplace_back(i, place->x);
    }
    if (invisible.empty()) {
        line.draw(&painter, at);
        return;
    }
    int from = start;
    for (const auto& [index, x] : invisible) {
        drawPiece(painter, block, line, at, from, index);
        drawInvisible(painter, block, line, at, text[index], index, x);
        from = index + 1;
    }
    drawPiece(painter, block, line, at, from, end);
}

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
                drawLine(painter, block, line,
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
