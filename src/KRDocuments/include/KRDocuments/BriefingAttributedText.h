#pragma once

#include "KRDocuments/AttributedText.h"
#include "KRDocuments/SearchHighlights.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <vector>

namespace kr {

// Briefing text (light Markdown from the local model: headings, bullet and
// numbered items, plain lines, bold and italic runs) as styled text, one
// paragraph per source line. One renderer for the screen, for the plain text a
// briefing search runs over and for the exported PDF, so all three agree.
//
// While a briefing streams, a bold run still open on its last line is closed,
// so half-written text never shows stray asterisks.
//
// Rendered lines and heights are cached for the process (GUI thread only);
// renderings with an explicit body size (the export) bypass the line cache.
// Colours come from the caller (the interface's palette on screen, the
// printed page's colours in an export): nothing here reads a palette.
class BriefingAttributedText {
public:
    BriefingAttributedText() = delete;

    struct Line {
        enum Kind { heading, bullet, body, blank };
        Kind kind = blank;
        QString text;
        // A body line printed as it is, without reading Markdown into it
        // (words a person said or typed, beside the model's Markdown).
        bool literal = false;
        friend bool operator==(const Line&, const Line&) = default;
    };

    static std::vector<Line> lines(const QString& text);
    // The line with an open bold run closed (or a dangling opener removed).
    static QString closingBold(const QString& line);
    // The item text of a trimmed bullet ("- ", "* ", "• ") or numbered ("2. ",
    // "2) ") line; nothing for any other line.
    static std::optional<QString> bulletContent(const QString& trimmed);

    // The whole text, bullet marks in the `secondary` colour. Without a body
    // size it follows the application's font; with one, every size and
    // spacing derives from it. Justification applies to body and bullet
    // lines. Highlights are ranges of the result's string.
    static AttributedText make(const QString& text, const QColor& secondary, bool justified = false,
                               std::optional<qreal> bodySize = std::nullopt,
                               const SearchHighlights& highlights = {});
    // The same from lines already classified.
    static AttributedText fromLines(const std::vector<Line>& lines, const QColor& secondary,
                                    bool justified = false,
                                    std::optional<qreal> bodySize = std::nullopt,
                                    const SearchHighlights& highlights = {});
    // The text a briefing search runs over: the string of the plain rendering.
    static QString searchText(const QString& text);
    // The height of the on-screen rendering at a width.
    static qreal height(const QString& text, qreal width);

    // A spacing of k points at the application's body size, scaled to a body
    // size when one is given (whole points, halves away from zero).
    static qreal spacing(qreal k, std::optional<qreal> bodySize);
    static QFont bodyFont(std::optional<qreal> bodySize = std::nullopt);
    static QFont headlineFont(std::optional<qreal> bodySize = std::nullopt);

    // Empties both caches; the views call it when the application's font or
    // palette changes.
    static void clearCaches();
    static qsizetype cachedLineCount();
    static qsizetype cachedHeightCount();
};

} // namespace kr
