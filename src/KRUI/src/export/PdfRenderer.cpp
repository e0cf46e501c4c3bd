/*
 * Turns styled text into PDF bytes in memory. The text is recoloured for paper, laid out once in a
 * QTextDocument that measures against the PDF writer, and flattened into a list of lines.
 * PdfPagination picks the first line of each page from their extents, and the painter then draws
 * each line shifted to its page. The writer's page setup has to come before the layout, and the
 * layout before the lines are collected.
 */
#include "export/PdfRenderer.h"

#include "export/PdfPagination.h"
#include "kit/Palette.h"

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
#include <vector>

namespace kr::ui {

namespace {

// A QTextLine refers to a layout that the document owns, so the document must outlive these
// entries.
struct Line {
    QTextLine line;
    QPointF origin; // of the paragraph's layout, in column coordinates
    qreal top = 0;
    qreal bottom = 0;
};

QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    return p;
}

std::vector<Line> collectLines(QTextDocument& document) {
    std::vector<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's y counts from its paragraph and the origin from the document: origin 100,
            // line y 15 and height 14 give top 115, bottom 129.
            const qreal top = origin.y() + line.y();
            lines.push_back({line, origin, top, top + line.height()});
        }
    }
    return lines;
}

} // namespace

AttributedText PdfRenderer::forPaper(const AttributedText& text) {
    // The colour comes from a fixed black-on-white palette, so a dark desktop theme does not reach
    // the page.
    const QColor secondary = Palette::secondaryLabel(lightPalette());
    AttributedText out;
    for (AttributedText::Paragraph p : text.paragraphs()) {
        // No ligatures where the script does without them: a PDF reader
        // extracts a ligature as one character ("ﬁ"), and the text must read
        // back as it was written (copying, searching, checking its marks).
        p.base.setFontStyleStrategy(QFont::PreferNoShaping);
        for (AttributedText::Run& run : p.runs) {
            run.format.setFontStyleStrategy(QFont::PreferNoShaping);
            if (run.format.hasProperty(QTextFormat::ForegroundBrush))
                run.format.setForeground(secondary);
        }
        out.appendParagraph(std::move(p));
    }
    return out;
}

namespace {

// Draws the pages into `pdf`; the page count, or nothing when the engine fails.
std::optional<int> draw(const AttributedText& text, QSizeF paper, QByteArray& pdf) {
    constexpr qreal margin = PdfRenderer::margin;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One unit is one point.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));

    // Fonts are measured as the PDF engine draws them, unhinted.
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.documentLayout()->setPaintDevice(&writer);
    document.setUseDesignMetrics(true);
    document.setDocumentMargin(0);
    const AttributedText printed = PdfRenderer::forPaper(text);
    if (!printed.paragraphs().isEmpty())
        document.setDefaultFont(printed.paragraphs().front().base.font());
    document.setTextWidth(paper.width() - 2 * margin);
    {
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        printed.insertInto(cursor);
        cursor.endEditBlock();
    }
    document.size(); // lays out the whole document, once

    const std::vector<Line> lines = collectLines(document);
    std::vector<PdfPagination::Extent> extents;
    extents.reserve(lines.size());
    for (const Line& l : lines)
        extents.push_back({l.top, l.bottom});
    // The indexes returned apply to lines as well, because extents has one entry per line in the
    // same order. Paper 842 points high leaves 842 - 96 = 746 for text.
    const std::vector<size_t> starts =
        PdfPagination::pageStarts(extents, paper.height() - 2 * margin);

    QPainter painter;
    if (!painter.begin(&writer))
        return std::nullopt;
    painter.setPen(Qt::black);
    for (size_t page = 0; page < starts.size(); ++page) {
        if (page > 0 && !writer.newPage())
            return std::nullopt;
        const size_t end = page + 1 < starts.size() ? starts[page + 1] : lines.size();
        // Without lines there is one start, 0, and end is 0 too; skipping here avoids reading
        // lines[0] and leaves a blank page.
        if (starts[page] >= end)
            continue;
        const qreal pageTop = lines[starts[page]].top;
        for (size_t i = starts[page]; i < end; ++i) {
            const Line& l = lines[i];
            // QTextLine::draw adds the line's own offset, so the paragraph's origin is passed, not
            // the line's top. With origin 700, line y 20 and pageTop 720, the position is 28 and
            // the line lands at 48, the margin.
            l.line.draw(&painter, QPointF(l.origin.x() + margin, l.origin.y() + margin - pageTop));
        }
    }
    if (!painter.end())
        return std::nullopt;
    return static_cast<int>(starts.size());
}

} // namespace

std::optional<PdfRenderer::Pages> PdfRenderer::render(const AttributedText& text, QSizeF paper) {
    Pages pages;
    const auto count = draw(text, paper, pages.pdf);
    // On failure the bytes already written to pages.pdf are dropped with the local object.
    if (!count)
        return std::nullopt;
    pages.count = *count;
    return pages;
}

} // namespace kr::ui
