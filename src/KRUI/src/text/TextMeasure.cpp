#include "text/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace kr::ui {

namespace {

QTextDocument& document() {
    static QTextDocument* doc = [] {
        auto* d = new QTextDocument;
        d->setDocumentMargin(0);
        d->setUndoRedoEnabled(false);
        return d;
    }();
    return *doc;
}

QTextDocument& laidOut(const AttributedText& text, qreal width) {
    QTextDocument& doc = document();
    doc.clear();
    doc.setTextWidth(width);
    QTextCursor cursor(&doc);
    text.insertInto(cursor);
    doc.documentLayout()->documentSize(); // lays the whole text out
    return doc;
}

} // namespace

qreal TextMeasure::height(const AttributedText& text, qreal width) {
    if (!(width > 0) || text.length() == 0)
        return 0;
    return laidOut(text, width).size().height();
}

std::optional<qreal> TextMeasure::top(qsizetype index, const AttributedText& text, qreal width) {
    if (!(width > 0) || index < 0 || index >= text.length())
        return std::nullopt;
    QTextDocument& doc = laidOut(text, width);
    const QTextBlock block = doc.findBlock(static_cast<int>(index));
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || !layout)
        return std::nullopt;
    const QTextLine line = layout->lineForTextPosition(static_cast<int>(index - block.position()));
    if (!line.isValid())
        return std::nullopt;
    return layout->position().y() + line.y();
}

} // namespace kr::ui
