/*
 * Works out the time or number beside each paragraph and the gutter these need, and paints them
 * level with each paragraph's first line. The constructor turns start times into labels and
 * measures them in the font that draw() later paints with, so both must keep using labelFont().
 * Where a label is missing or empty, text() and draw() alike fall back to the paragraph's number,
 * counted from 1.
 */
#include "text/ParagraphMarkers.h"

#include "KRDocuments/TranscriptParagraphs.h"
#include "text/TextKit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

// Digits of equal width, to within 0.01, make labels of the same length line up and let width()
// judge them by length.
bool hasTabularDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(u'0');
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (std::abs(metrics.horizontalAdvance(QChar(d)) - zero) > 0.01)
            return false;
    return true;
}

} // namespace

ParagraphMarkers::ParagraphMarkers(const QList<double>& starts, const QString& facing) {
    const auto paragraphs =
        static_cast<qsizetype>(TranscriptParagraphs::paragraphSpans(facing).size());
    // All or nothing: 3 starts for 4 paragraphs give no labels, so the paragraphs are numbered
    // instead of some showing times. Surplus starts still become labels.
    if (starts.size() >= paragraphs)
        for (double s : starts)
            labels.append(label(s));
    gutter = width(labels);
}

std::optional<ParagraphMarkers> ParagraphMarkers::timed(const QList<double>& starts,
                                                        const QString& facing) {
    ParagraphMarkers markers(starts, facing);
    if (markers.labels.isEmpty())
        return std::nullopt;
    return markers;
}

QString ParagraphMarkers::label(double seconds) {
    // The empty label keeps its place in the list, so the labels after it stay with their own
    // paragraphs.
    if (!std::isfinite(seconds))
        return {};
    // Clamped before rounding, since llround needs a result that fits its type; negative times
    // become 0:00. 59.6 rounds to 60 and reads 1:00, while 3725 reads 1:02:05.
    const long long s = std::llround(std::clamp(seconds, 0.0, 1e15));
    const long long m = (s % 3600) / 60;
    const long long sec = s % 60;
    const auto two = [](long long v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    if (s < 3600)
        return QString::number(m) + u':' + two(sec);
    return QString::number(s / 3600) + u':' + two(m) + u':' + two(sec);
}

QString ParagraphMarkers::text(int paragraph) const {
    if (paragraph >= 0 && paragraph < labels.size() && !labels[paragraph].isEmpty())
        return labels[paragraph];
    return QString::number(paragraph + 1);
}

QFont ParagraphMarkers::labelFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Medium);
    if (hasTabularDigits(font))
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(10);
    fixed.setWeight(QFont::Medium);
    return fixed;
}

qreal ParagraphMarkers::width(const QStringList& labels) {
    if (labels.isEmpty())
        return minimumGutter;
    // The character count stands in for the width, so only one label is measured: 1:02:05 is
    // chosen over 59:59.
    const QString* longest = &labels.first();
    for (const QString& l : labels)
        if (l.size() > longest->size())
            longest = &l;
    const qreal w = QFontMetricsF(labelFont()).horizontalAdvance(*longest);
    // The 10 is the gap that draw() leaves at the gutter's right edge, so the two must change
    // together. A label 30.4 wide needs 41, unless the minimum is larger.
    return std::max(std::ceil(w + 10), minimumGutter);
}

void ParagraphMarkers::draw(QPainter& painter, const QRectF& dirty, const QTextEdit& view,
                            const std::vector<TextRange>& ranges, std::optional<int> picked) const {
    const QTextDocument* doc = view.document();
    if (!doc || doc->isEmpty() || ranges.empty())
        return;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // hitTest answers -1 when it finds no position: the start then falls back to 0 and the end to
    // the whole document.
    const int visibleStart = std::max(0, layout->hitTest(dirty.topLeft(), Qt::FuzzyHit));
    int visibleEnd = layout->hitTest(dirty.bottomRight(), Qt::FuzzyHit);
    if (visibleEnd < 0)
        visibleEnd = doc->characterCount();
    // The count includes the document's closing paragraph separator, so the text itself is one
    // shorter.
    const qsizetype storage = doc->characterCount() - 1;

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    // The first paragraph that does not end before the visible start.
    auto it = std::lower_bound(ranges.begin(), ranges.end(), visibleStart,
                               [](const TextRange& r, int v) { return r.upper < v; });
    // The search and the early break both rely on ranges in ascending order. The position in the
    // list is also the index into the labels.
    for (; it != ranges.end(); ++it) {
        const int i = static_cast<int>(it - ranges.begin());
        if (it->lower > visibleEnd)
            break;
        // A range can start beyond the text the document holds, where there is no line to draw
        // beside.
        if (it->lower > storage)
            continue;
        const QTextBlock block = doc->findBlock(static_cast<int>(it->lower));
        const QTextLayout* blockLayout = block.layout();
        if (!block.isValid() || !blockLayout || blockLayout->lineCount() == 0)
            continue;
        // The line is looked up by an offset within its block, while the range counts from the
        // start of the document.
        const QTextLine line =
            blockLayout->lineForTextPosition(static_cast<int>(it->lower - block.position()));
        if (!line.isValid())
            continue;
        const QString text =
            i < labels.size() && !labels[i].isEmpty() ? labels[i] : QString::number(i + 1);
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        const qreal top = blockLayout->position().y() + line.y();
        // Right-aligned, 10 short of the gutter's edge: with a gutter of 41, a label 25 wide
        // starts at 6. One too wide for the gutter starts at 0.
        const qreal x = std::max(gutter - 10 - size.width(), 0.0);
        // Centred in a line taller than the label, otherwise set at the line's top.
        const qreal y = top + std::max((line.height() - size.height()) * 0.5, 0.0);
        const QPalette palette = view.palette();
        // An empty pick equals no index, so then every label takes the tertiary colour.
        painter.setPen(picked == i ? palette.color(QPalette::Highlight)
                                   : textkit::tertiaryLabel(palette));
        painter.drawText(QRectF(QPointF(x, y), size), Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter.restore();
}

} // namespace kr::ui
