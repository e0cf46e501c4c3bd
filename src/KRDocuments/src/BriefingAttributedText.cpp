/*
 * Turns a briefing's line-based Markdown into an AttributedText. lines() sorts the raw lines into
 * headings, bullets, body and blanks, rendered() gives each one its fonts and runs, and compose()
 * adds margins, the bullet colour and the search tint. The shown text, searchText() and height()
 * all go through compose(), so a match found in searchText() has the same indexes in the shown
 * text. Rendered lines and heights are kept in two process-wide caches without a lock, so calls
 * that use them must stay on one thread.
 */
#include "KRDocuments/BriefingAttributedText.h"

#include "KRCore/TextServices.h"
#include "KRDocuments/InlineMarkdown.h"
#include "KRDocuments/TextMeasure.h"
#include "KRDocuments/TranscriptAttributedText.h"

#include <QGuiApplication>
#include <QHash>
#include <cmath>
#include <unicode/uchar.h>

namespace kr {

namespace {

using Line = BriefingAttributedText::Line;

// Both limits are tested before an insertion and a full cache is emptied whole, so the caches can
// briefly hold one entry more than the limit.
constexpr qsizetype lineCacheLimit = 4000;
constexpr qsizetype heightCacheLimit = 200;

// The key of a cached line: the line and the body size it was drawn at, so a
// change of font size renders anew. Cached lines carry no colour: the bullet
// mark takes the secondary colour of each rendering as it leaves the cache.
struct RenderedLine {
    Line line;
    qreal size;
    friend bool operator==(const RenderedLine&, const RenderedLine&) = default;
};

size_t qHash(const RenderedLine& key, size_t seed = 0) {
    return qHashMulti(seed, key.line.text, int(key.line.kind), key.line.literal, key.size);
}

// The key of a cached height. The body size belongs to it: a height measured
// before the font size changed is not the height after.
struct MeasuredText {
    // The raw Markdown rather than the composed text, so a hit needs no parsing.
    QString text;
    qreal width;
    qreal size;
    friend bool operator==(const MeasuredText&, const MeasuredText&) = default;
};

size_t qHash(const MeasuredText& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.width, key.size);
}

QHash<RenderedLine, AttributedText::Paragraph>& renderedLines() {
    static QHash<RenderedLine, AttributedText::Paragraph> cache;
    return cache;
}

QHash<MeasuredText, qreal>& heights() {
    static QHash<MeasuredText, qreal> cache;
    return cache;
}

bool isNumericCharacter(char32_t c) {
    // Asks for the Unicode numeric type, so characters such as "½" count as well as 0 to 9.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

qreal systemBodySize() {
    return QGuiApplication::font().pointSizeF();
}

QTextCharFormat fontFormat(const QFont& font) {
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    return f;
}

// Text with bold and italic runs, in the base font and the view's text colour.
void appendInline(const QString& text, std::optional<qreal> bodySize,
                  AttributedText::Paragraph& p) {
    const QFont base = BriefingAttributedText::bodyFont(bodySize);
    const auto runs = InlineMarkdown::parse(text);
    // When the parser gives no result the text is shown as written, marks included, in one run.
    if (!runs) {
        p.text += text;
        if (!text.isEmpty())
            p.runs.append({text.size(), fontFormat(base)});
        return;
    }
    for (const InlineMarkdown::Run& run : *runs) {
        QFont font = base;
        if (run.strong)
            font.setWeight(QFont::Bold);
        if (run.emphasis)
            font.setItalic(true);
        p.text += run.text;
        // Run lengths count the text without its marks, as that is what p.text receives; the two
        // must grow together or later runs would shift.
        p.runs.append({run.text.size(), fontFormat(font)});
    }
}

AttributedText::Paragraph render(const Line& line, std::optional<qreal> bodySize) {
    AttributedText::Paragraph p;
    p.base = fontFormat(BriefingAttributedText::bodyFont(bodySize));
    switch (line.kind) {
    case Line::heading:
        p.text = line.text;
        p.base = fontFormat(BriefingAttributedText::headlineFont(bodySize));
        if (!p.text.isEmpty())
            p.runs.append({p.text.size(), p.base});
        break;
    case Line::bullet: {
        // The mark's colour is the rendering's (`markBullet`).
        p.text = QStringLiteral("\u2022\t");
        // This run covers the bullet and the tab and must stay the first one, since markBullet()
        // colours the front run.
        p.runs.append({2, p.base});
        appendInline(line.text, bodySize, p);
        break;
    }
    case Line::body:
        // A literal line skips InlineMarkdown, so asterisks in it stay visible.
        if (line.literal) {
            p.text = line.text;
            if (!p.text.isEmpty())
                p.runs.append({p.text.size(), p.base});
        } else {
            appendInline(line.text, bodySize, p);
        }
        break;
    case Line::blank:
        break;
    }
    return p;
}

AttributedText::Paragraph rendered(const Line& line, std::optional<qreal> bodySize) {
    // Only lines at the application's own size are cached; an explicit body size renders anew.
    if (bodySize)
        return render(line, bodySize);
    auto& cache = renderedLines();
    const RenderedLine key{line, systemBodySize()};
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return *hit;
    if (cache.size() > lineCacheLimit)
        cache.clear();
    AttributedText::Paragraph p = render(line, bodySize);
    cache.insert(key, p);
    return p;
}

// A bullet's mark (its first run) in the secondary colour.
void markBullet(AttributedText::Paragraph& p, const QColor& secondary) {
    if (!p.runs.isEmpty())
        p.runs.front().format.setForeground(secondary);
}

// The whole rendering; without a secondary colour (the plain string and the
// measured height, which no colour changes) the bullet mark keeps the base
// format.
AttributedText compose(const std::vector<Line>& lines, const std::optional<QColor>& secondary,
                       bool justified, std::optional<qreal> bodySize,
                       const SearchHighlights& highlights) {
    using B = BriefingAttributedText;
    AttributedText result;
    bool gap = false;
    for (const Line& line : lines) {
        if (line.kind == Line::blank) {
            // A blank line leaves no paragraph, just a gap for the next one. Blank lines before
            // the first text are dropped and several in a row count once: "a\n\n\nb" becomes
            // "a\nb" with a margin above b.
            gap = result.length() > 0;
            continue;
        }
        AttributedText::Paragraph p = rendered(line, bodySize);
        QTextBlockFormat& block = p.block;
        switch (line.kind) {
        case Line::heading:
            // A heading has its own margin whether or not a blank line came before it.
            block.setTopMargin(B::spacing(8, bodySize));
            break;
        case Line::bullet: {
            if (secondary)
                markBullet(p, *secondary);
            const qreal indent = B::spacing(14, bodySize);
            block.setLeftMargin(indent);
            // The negative indent pulls the mark back to the edge while wrapped lines start at the
            // left margin; the tab stop at the same distance brings the first line's text level
            // with them.
            block.setTextIndent(-indent);
            block.setTabPositions({QTextOption::Tab(indent, QTextOption::LeftTab)});
            [[fallthrough]];
        }
        default:
            if (gap)
                block.setTopMargin(B::spacing(6, bodySize));
            if (justified)
                block.setAlignment(Qt::AlignJustify);
            break;
        }
        // Text that rendered to nothing so far leaves no paragraph behind.
        if (result.length() == 0)
            result = AttributedText();
        result.appendParagraph(std::move(p));
        gap = false;
    }
    if (!highlights.ranges.empty())
        TranscriptAttributedText::tint(highlights, result.string(), result);
    return result;
}

} // namespace

std::vector<Line> BriefingAttributedText::lines(const QString& text) {
    // Splitting keeps empty parts, so even an empty text has a last line to close. Earlier lines
    // keep an unpaired "**" as it is.
    QStringList raw = text.split(u'\n');
    raw.last() = closingBold(raw.last());
    std::vector<Line> out;
    out.reserve(static_cast<size_t>(raw.size()));
    for (const QString& line : raw) {
        const QString trimmed = text::trimmedHorizontally(line);
        if (trimmed.isEmpty()) {
            out.push_back({Line::blank, {}});
            continue;
        }
        // Every number of "#" gives the same kind, and no space is needed after them. A line of
        // marks alone has no heading text and falls through to the tests below.
        if (trimmed.startsWith(u'#')) {
            qsizetype marks = 0;
            while (marks < trimmed.size() && trimmed[marks] == u'#')
                ++marks;
            QString heading = text::trimmedHorizontally(QStringView(trimmed).mid(marks));
            if (!heading.isEmpty()) {
                out.push_back({Line::heading, std::move(heading)});
                continue;
            }
        }
        if (auto item = bulletContent(trimmed)) {
            out.push_back({Line::bullet, std::move(*item)});
            continue;
        }
        // Body text keeps the line's own indentation; the trimmed form served only to classify it.
        out.push_back({Line::body, line});
    }
    return out;
}

QString BriefingAttributedText::closingBold(const QString& line) {
    // Counts pairs of asterisks without overlap, so an odd count means the last bold stretch is
    // still open: "a **b" becomes "a **b**".
    qsizetype openers = 0;
    for (qsizetype at = line.indexOf(QStringLiteral("**")); at >= 0;
         at = line.indexOf(QStringLiteral("**"), at + 2))
        ++openers;
    if (openers % 2 == 0)
        return line;
    QString out = line;
    qsizetype end = out.size();
    // Markdown does not accept a closing "**" after white space, so the trailing white space is
    // dropped before the mark is added.
    while (end > 0 && kr::text::isWhitespaceOrNewline(out[end - 1].unicode()))
        --end;
    out.truncate(end);
    // The line ends in the opening mark itself, with nothing to make bold yet, so the mark is
    // removed: "a **" becomes "a ".
    if (out.endsWith(QStringLiteral("**"))) {
        out.chop(2);
        return out;
    }
    // A single asterisk here is taken as the first half of the closing mark: "a **b*" becomes "a
    // **b**", not "a **b***".
    if (out.endsWith(u'*'))
        out.chop(1);
    return out + QStringLiteral("**");
}

std::optional<QString> BriefingAttributedText::bulletContent(const QString& trimmed) {
    for (QStringView mark : {u"- ", u"* ", u"\u2022 "})
        if (trimmed.startsWith(mark))
            return text::trimmedHorizontally(QStringView(trimmed).mid(2));
    // A numbered item needs numerals, then "." or ")", then a space. "1. Buy" gives "Buy", shown
    // with a bullet in place of its number; "3.5 kg" fails for want of the space and "Note. x"
    // because its start is not numeric.
    qsizetype stop = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        if (trimmed[i] == u'.' || trimmed[i] == u')') {
            stop = i;
            break;
        }
    if (stop <= 0 || stop + 1 >= trimmed.size() || trimmed[stop + 1] != u' ')
        return std::nullopt;
    // Converted to code points so that numerals outside the basic plane are tested whole rather
    // than as surrogates.
    for (char32_t c : QStringView(trimmed).left(stop).toUcs4())
        if (!isNumericCharacter(c))
            return std::nullopt;
    return text::trimmedHorizontally(QStringView(trimmed).mid(stop + 2));
}

qreal BriefingAttributedText::spacing(qreal k, std::optional<qreal> bodySize) {
    if (!bodySize)
        return k;
    const qreal p = systemBodySize();
    // pointSizeF() is -1 for a font sized in pixels; the distance then stays unscaled.
    if (!(p > 0))
        return k;
    // With a system size of 10, a distance of 6 at body size 12.5 is 7.5 and rounds to 8.
    return std::round(*bodySize * k / p); // std::round: halves away from zero
}

QFont BriefingAttributedText::bodyFont(std::optional<qreal> bodySize) {
    QFont font = QGuiApplication::font();
    if (bodySize)
        font.setPointSizeF(*bodySize);
    return font;
}

QFont BriefingAttributedText::headlineFont(std::optional<qreal> bodySize) {
    QFont font = bodyFont(bodySize);
    font.setWeight(QFont::DemiBold);
    return font;
}

AttributedText BriefingAttributedText::make(const QString& text, const QColor& secondary,
                                            bool justified, std::optional<qreal> bodySize,
                                            const SearchHighlights& highlights) {
    return fromLines(lines(text), secondary, justified, bodySize, highlights);
}

AttributedText BriefingAttributedText::fromLines(const std::vector<Line>& lines,
                                                 const QColor& secondary, bool justified,
                                                 std::optional<qreal> bodySize,
                                                 const SearchHighlights& highlights) {
    return compose(lines, secondary, justified, bodySize, highlights);
}

QString BriefingAttributedText::searchText(const QString& text) {
    // Colour, alignment and font size do not change the characters, so they are left out and the
    // cached lines can be used.
    return compose(lines(text), std::nullopt, false, std::nullopt, {}).string();
}

qreal BriefingAttributedText::height(const QString& text, qreal width) {
    auto& cache = heights();
    // The width is compared exactly, so each new width during a resize is measured and stored
    // separately.
    const MeasuredText key{text, width, systemBodySize()};
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return *hit;
    if (cache.size() > heightCacheLimit)
        cache.clear();
    const qreal h =
        TextMeasure::height(compose(lines(text), std::nullopt, false, std::nullopt, {}), width);
    cache.insert(key, h);
    return h;
}

void BriefingAttributedText::clearCaches() {
    // Both keys hold the font's point size but not its family, so entries made under another
    // family still match until this runs.
    renderedLines().clear();
    heights().clear();
}

qsizetype BriefingAttributedText::cachedLineCount() {
    return renderedLines().size();
}

qsizetype BriefingAttributedText::cachedHeightCount() {
    return heights().size();
}

} // namespace kr
