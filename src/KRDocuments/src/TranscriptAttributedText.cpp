/*
 * Builds the styled text of a transcript and paints search results into it. body() sets the whole
 * text in the application font with a left margin and, when there are highlights, passes it to
 * tint(). That maps each range to UTF-16 positions and merges a background over it, with a
 * separate colour for the active match.
 */
#include "KRDocuments/TranscriptAttributedText.h"

#include <QGuiApplication>

namespace kr {

QColor TranscriptAttributedText::searchMatch() {
    static const QColor colour = QColor::fromRgbF(1.0f, 0.9f, 0.35f);
    return colour;
}

QColor TranscriptAttributedText::searchActiveMatch() {
    static const QColor colour = QColor::fromRgbF(1.0f, 0.6f, 0.15f);
    return colour;
}

QTextCharFormat TranscriptAttributedText::matchFormat(bool active) {
    QTextCharFormat f;
    f.setBackground(active ? searchActiveMatch() : searchMatch());
    // Both backgrounds are light, so the text on them is made black whatever colour it has
    // elsewhere.
    f.setForeground(QColor(Qt::black));
    return f;
}

AttributedText TranscriptAttributedText::body(QStringView text, const SearchHighlights& highlights,
                                              qreal gutter) {
    QTextBlockFormat block;
    block.setLeftMargin(gutter);
    block.setTextIndent(0);
    QTextCharFormat format;
    format.setFont(QGuiApplication::font(), QTextCharFormat::FontPropertiesAll);
    AttributedText out = AttributedText::plain(text, format, block);
    if (!highlights.ranges.empty())
        tint(highlights, text.toString(), out);
    return out;
}

void TranscriptAttributedText::tint(const SearchHighlights& highlights, const QString& text,
                                    AttributedText& target) {
    const qsizetype length = target.length();
    AttributedText::Place place;
    for (size_t i = 0; i < highlights.ranges.size(); ++i) {
        const TextRange& range = highlights.ranges[i];
        const auto utf16 = SearchHighlights::nsRange(range, text);
        // A range that has no UTF-16 equivalent or ends past the styled text is skipped. The index
        // still counts it, so activeIndex keeps meaning a position in highlights.ranges.
        if (!utf16 || utf16->upper > length)
            continue;
        const bool active = highlights.activeIndex == static_cast<qsizetype>(i);
        target.merge(*utf16, matchFormat(active), place);
    }
}

} // namespace kr
