#pragma once

#include "KRDocuments/AttributedText.h"
#include "KRDocuments/SearchHighlights.h"

#include <QColor>
#include <QString>

namespace kr {

// The styled text of a transcript column, and the tinting of search matches
// that every view marking matches shares: yellow for a match, orange for the
// active one, black text on both in light and dark appearances alike.
class TranscriptAttributedText {
public:
    TranscriptAttributedText() = delete;

    static QColor searchMatch();
    static QColor searchActiveMatch();

    // Body text in the application font, every line indented by the gutter
    // (the room the column keeps for its time labels), matches tinted.
    static AttributedText body(QStringView text, const SearchHighlights& highlights, qreal gutter);
    // Tints the matches of the highlights; `text` is the plain string of
    // `target`. Ranges beyond the text are skipped; nothing is removed.
    static void tint(const SearchHighlights& highlights, const QString& text,
                     AttributedText& target);
    // The format of a tinted match.
    static QTextCharFormat matchFormat(bool active);
};

} // namespace kr
