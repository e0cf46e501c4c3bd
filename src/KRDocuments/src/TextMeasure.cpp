#include "KRDocuments/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <array>
#include <memory>

namespace kr {

namespace {

// A few measuring documents, each kept at one width with the text it last
// measured. Layouts ask for the height at a handful of widths (with and
// without a scroll bar, for instance), and a text that grows, such as a
// briefing as it streams, is then brought up to date paragraph by paragraph
// instead of being laid out whole again.
struct Measurer {
    std::unique_ptr<QTextDocument> document;
    AttributedText text;
    qreal width = -1;
    quint64 used = 0;
};

constexpr size_t measurerCount = 4;

std::array<Measurer, measurerCount>& measurers() {
    static std::array<Measurer, measurerCount>* all = [] {
        auto* list = new std::array<Measurer, measurerCount>;
        for (Measurer& m : *list) {
            m.document = std::make_unique<QTextDocument>();
            m.document->setDocumentMargin(0);
            m.document->setUndoRedoEnabled(false);
        }
        return list;
    }();
    return *all;
}

QTextDocument& laidOut(const AttributedText& text, qreal width) {
    static quint64 clock = 0;
    auto& all = measurers();
    Measurer* chosen = nullptr;
    for (Measurer& m : all)
        if (m.width == width)
            chosen = &m;
    if (!chosen) {
        chosen = &all[0];
        for (Measurer& m : all)
            if (m.used < chosen->used)
                chosen = &m;
        chosen->width = width;
        chosen->text = AttributedText();
        chosen->document->clear();
        chosen->document->setTextWidth(width);
    }
    chosen->used = ++clock;
    AttributedText::update(*chosen->document, chosen->text, text);
    chosen->text = text;
    chosen->document->documentLayout()->documentSize(); // lays the text out
    return *chosen->document;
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

} // namespace kr
