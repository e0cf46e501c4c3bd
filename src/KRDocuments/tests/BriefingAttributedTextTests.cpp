/*
 * Checks the rendering of briefing markdown into attributed text, from the repair of an unfinished
 * bold run through line classification and inline runs to spacing, export sizes, search tints and
 * caches. Most tests are tables of input and expected output, compared through small helpers that
 * reduce a rendering to text with bold and italic flags. The line and height caches, the
 * application font and the inline parser are shared by the whole process, so a test that changes
 * the font or the parser must put it back and clear the caches.
 */
#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/InlineMarkdown.h"
#include "KRDocuments/TranscriptAttributedText.h"
#include "KRDocuments/TranscriptSearch.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace kr;
using Line = BriefingAttributedText::Line;

namespace {

QString utf8Text(const char* text) {
    return QString::fromUtf8(text);
}

// The runs of a rendering as (text, bold, italic) triples.
struct Piece {
    QString text;
    bool bold;
    bool italic;
    friend bool operator==(const Piece&, const Piece&) = default;
    // GoogleTest prints values through this operator, so a failed comparison shows the runs as
    // quoted text with their flags.
    friend std::ostream& operator<<(std::ostream& o, const Piece& p) {
        return o << '"' << p.text.toStdString() << '"' << (p.bold ? " bold" : "")
                 << (p.italic ? " italic" : "");
    }
};

std::vector<Piece> pieces(const AttributedText& t) {
    std::vector<Piece> out;
    for (const auto& p : t.paragraphs()) {
        // Run lengths count within their own paragraph, so the offset starts again at 0 for each
        // one.
        qsizetype at = 0;
        for (const auto& run : p.runs) {
            // The threshold is full bold, so a semibold heading is reported as not bold.
            out.push_back({p.text.mid(at, run.length), run.format.fontWeight() >= QFont::Bold,
                           run.format.fontItalic()});
            at += run.length;
        }
    }
    return out;
}

// The secondary colour the tests hand the renderer, one no palette gives.
const QColor ink = QColor(20, 90, 160, 140);

AttributedText rendered(const QString& text, bool justified = false,
                        std::optional<qreal> bodySize = std::nullopt,
                        const SearchHighlights& highlights = {}) {
    // Without a body size the rendering follows the application font and goes through the line
    // cache; with one it bypasses that cache.
    return BriefingAttributedText::make(text, ink, justified, bodySize, highlights);
}

// The application's body size, set for a test and put back after it.
struct BodySize {
    // Initialised before the constructor body runs, so it holds the font as it was before the
    // change.
    QFont saved = QGuiApplication::font();
    explicit BodySize(qreal points) {
        QFont f = saved;
        f.setPointSizeF(points);
        QGuiApplication::setFont(f);
        // Lines and heights cached under the former font must not answer for the new one. It also
        // means a test starts with empty caches inside the guard's scope.
        BriefingAttributedText::clearCaches();
    }
    // Runs even when a fatal assertion leaves the test early, so later tests do not inherit the
    // font or entries made with it.
    ~BodySize() {
        QGuiApplication::setFont(saved);
        BriefingAttributedText::clearCaches();
    }
};

} // namespace

// The repair serves text still being streamed. It appends a missing closer, completes half of one
// (`a **b*` becomes `a **b**`), drops an opener with nothing after it, and cuts trailing blanks
// before closing, since `**b  **` would not close in Markdown.
TEST(BriefingAttributedText, ClosesAnOpenBoldRunOnTheLastLine) {
    struct Case {
        const char* line;
        const char* closed;
    } cases[] = {
        {"**Key point", "**Key point**"},
        {"Summary **", "Summary "},
        {"a **b*", "a **b**"},
        {"a **b** c", "a **b** c"},
        {"**a** **b  \t", "**a** **b**"},
        {"***", "*"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BriefingAttributedText::closingBold(utf8Text(c.line)).toStdString(), c.closed)
            << c.line;
}

TEST(BriefingAttributedText, ClassifiesLines) {
    // A list marker needs white space and then text: `- item` is a bullet, but `-item`, `3.` and
    // `1.5 kg` are body. A heading needs text but no space after its marks. Headings and bullets
    // lose their outer blanks, while body lines keep theirs.
    struct Case {
        const char* line;
        Line expected;
    } cases[] = {
        {"#Title", {Line::heading, "Title"}},
        {"## Title", {Line::heading, "Title"}},
        {"######   Title\t", {Line::heading, "Title"}},
        {"  ## **Title**", {Line::heading, "**Title**"}},
        {"#", {Line::body, "#"}},
        {"###", {Line::body, "###"}},
        {"- item", {Line::bullet, "item"}},
        {"* item", {Line::bullet, "item"}},
        {"• item", {Line::bullet, "item"}},
        {"   -   spaced  ", {Line::bullet, "spaced"}},
        {"-item", {Line::body, "-item"}},
        {"+ item", {Line::body, "+ item"}},
        {"2. Second", {Line::bullet, "Second"}},
        {"2) Second", {Line::bullet, "Second"}},
        {"10) Ten", {Line::bullet, "Ten"}},
        {"٣. Arabic-Indic", {Line::bullet, "Arabic-Indic"}},
        {"2024. A year", {Line::bullet, "A year"}},
        {"1.5 kg", {Line::body, "1.5 kg"}},
        {"3.", {Line::body, "3."}},
        {"a. not a number", {Line::body, "a. not a number"}},
        {"  body keeps its spaces ", {Line::body, "  body keeps its spaces "}},
        {"", {Line::blank, ""}},
        {" \t\u3000", {Line::blank, ""}},
        {"\r", {Line::body, "\r"}},
    };
    for (const Case& c : cases) {
        const auto lines = BriefingAttributedText::lines(utf8Text(c.line));
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].kind, c.expected.kind) << c.line;
        EXPECT_EQ(lines[0].text, utf8Text(c.expected.text.toUtf8().constData())) << c.line;
    }
    // Only the last line is repaired; line feeds split, carriage returns stay.
    const auto lines = BriefingAttributedText::lines(utf8Text("**open\r\n**open"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, utf8Text("**open\r"));
    EXPECT_EQ(lines[1].text, utf8Text("**open**"));
    // Empty input still gives one line, not an empty list.
    EXPECT_EQ(BriefingAttributedText::lines(QString()).size(), 1u);
}

TEST(BriefingAttributedText, InlineRunsKeepOnlyTextBoldAndItalic) {
    // Expectations cover repair and parsing together: `Summary **` is first cut to `Summary ` and
    // then loses its trailing space, leaving `Summary`. Neighbouring runs with equal flags are
    // expected as one piece, as with `site x gone`.
    struct Case {
        const char* name;
        const char* text;
        std::vector<Piece> expected;
    } cases[] = {
        {"streaming bold", "**Key point", {{"Key point", true, false}}},
        {"dangling opener", "Summary **", {{"Summary", false, false}}},
        {"half a closer", "a **b*", {{"a ", false, false}, {"b", true, false}}},
        {"bold and italic",
         "*i* and ***both***",
         {{"i", false, true}, {" and ", false, false}, {"both", true, true}}},
        {"underscores", "_i_ __b__", {{"i", false, true}, {" ", false, false}, {"b", true, false}}},
        {"links, code and strikethrough keep their text",
         "[site](https://example.com) `x` ~~gone~~",
         {{"site x gone", false, false}}},
        {"quote marks are consumed", "> quoted", {{"quoted", false, false}}},
        {"plus item loses its plus", "+ item", {{"item", false, false}}},
        {"raw html stays", "a <b>c</b>", {{"a <b>c</b>", false, false}}},
        {"entities", "&amp; &#65; &#x42; &copy;", {{"& A B \u00a9", false, false}}},
        {"heading keeps its asterisks", "## **Title**", {{"**Title**", false, false}}},
        {"earlier open run keeps its asterisks",
         "**open\nclosed",
         {{"**open", false, false}, {"closed", false, false}}},
    };
    for (const Case& c : cases) {
        // The table entry is const here, so the conversion below works on a copy.
        auto expected = c.expected;
        for (auto& p : expected)
            p.text = utf8Text(p.text.toUtf8().constData());
        EXPECT_EQ(pieces(rendered(utf8Text(c.text))), expected) << c.name;
    }
    // A heading is semibold, not bold.
    const auto heading = rendered(utf8Text("## **Title**"));
    EXPECT_EQ(heading.paragraphs()[0].runs[0].format.fontWeight(), QFont::DemiBold);
}

TEST(BriefingAttributedText, RendersStructureAndSpacing) {
    // A gap puts 6 above the next paragraph and a heading has 8 of its own. The two do not add up:
    // a heading after a blank line gets 8, not 14.
    struct Case {
        const char* name;
        const char* text;
        const char* string;
        std::vector<qreal> topMargins;
    } cases[] = {
        {"empty", "", "", {}},
        {"thematic break and lone mark are empty", "a\n---\n#", "a\n\n", {0, 0, 0}},
        {"two blank lines are one gap", "a\n\n\nb", "a\nb", {0, 6}},
        {"a heading keeps its own spacing after a gap", "a\n\n## H", "a\nH", {0, 8}},
        {"a first heading is spaced too", "# H\nb", "H\nb", {8, 0}},
        {"leading blank lines add nothing", "\n\nb", "b", {0}},
        {"a bullet after a gap", "a\n\n- b", "a\n\u2022\tb", {0, 6}},
        {"a carriage return line is body, not blank", "a\n\r\nb", "a\n\nb", {0, 0, 0}},
        {"CR LF lines", "x\r\ny", "x\ny", {0, 0}},
        {"nothing first leaves nothing", "---\nb", "b", {0}},
    };
    for (const Case& c : cases) {
        const AttributedText t = rendered(utf8Text(c.text));
        EXPECT_EQ(t.string(), utf8Text(c.string)) << c.name;
        std::vector<qreal> margins;
        for (const auto& p : t.paragraphs())
            margins.push_back(p.block.topMargin());
        // Comparing whole vectors checks the number of paragraphs as well: empty input must give
        // none, and a leading `---` must leave only `b`.
        EXPECT_EQ(margins, c.topMargins) << c.name;
    }

    const AttributedText bullet = rendered(utf8Text("- item text"), true);
    const auto& p = bullet.paragraphs()[0];
    EXPECT_EQ(p.block.leftMargin(), 14);
    // The negative indent cancels the margin for the first line, 14 - 14 = 0, so the bullet hangs
    // at the edge. The tab stop at 14 then brings the item's text level with its wrapped lines.
    EXPECT_EQ(p.block.textIndent(), -14);
    ASSERT_EQ(p.block.tabPositions().size(), 1);
    EXPECT_EQ(p.block.tabPositions()[0].position, 14);
    EXPECT_EQ(p.block.alignment(), Qt::AlignJustify);
    // The bullet is drawn in the secondary colour it is given, a cached line
    // in the colour of each rendering.
    EXPECT_EQ(p.runs[0].format.foreground().color(), ink);
    const QColor other(200, 30, 30);
    const AttributedText again = BriefingAttributedText::make(utf8Text("- item text"), other, true);
    EXPECT_EQ(again.paragraphs()[0].runs[0].format.foreground().color(), other);
    // The item's text sets no colour of its own; only the bullet run does.
    EXPECT_FALSE(p.runs[1].format.hasProperty(QTextFormat::ForegroundBrush));
    const AttributedText heading = rendered(utf8Text("# H"), true);
    // Justification was requested here too, but headings do not take it.
    EXPECT_NE(heading.paragraphs()[0].block.alignment(), Qt::AlignJustify);
}

TEST(BriefingAttributedText, ExportSizesScaleEverySpacing) {
    // Pins the application font to 13 points so that an explicit size of 13 means a scale of one,
    // and the two renderings must have equal block formats.
    const BodySize thirteen(13);
    const QString text = utf8Text("a\n\n## H\n\n- b");
    const AttributedText onScreen = rendered(text);
    const AttributedText same = rendered(text, false, 13.0);
    for (qsizetype i = 0; i < onScreen.paragraphs().size(); ++i)
        EXPECT_EQ(onScreen.paragraphs()[i].block, same.paragraphs()[i].block);

    const AttributedText big = rendered(text, false, 18.0);
    // The scale is 18 / 13, and the expected values are whole numbers: 8 gives 11.08 and so 11, 6
    // gives 8.31 and so 8, 14 gives 19.38 and so 19.
    EXPECT_EQ(big.paragraphs()[1].block.topMargin(), 11);  // s(8)
    EXPECT_EQ(big.paragraphs()[2].block.topMargin(), 8);   // s(6)
    EXPECT_EQ(big.paragraphs()[2].block.leftMargin(), 19); // s(14)
    EXPECT_EQ(big.paragraphs()[0].runs[0].format.font().pointSizeF(), 18);
    EXPECT_EQ(big.paragraphs()[1].runs[0].format.font().weight(), QFont::DemiBold);
}

TEST(BriefingAttributedText, SearchRangesReferToTheRenderedText) {
    const QString markdown = utf8Text("## Plan\n- **budget** review\n\nThe budget.");
    const QString shown = BriefingAttributedText::searchText(markdown);
    EXPECT_EQ(shown, utf8Text("Plan\n\u2022\tbudget review\nThe budget."));
    // Offsets refer to the shown text, not the markdown: the first `budget` is at 7 to 13 here,
    // but starts at 12 in the source because of the heading marks and asterisks.
    const auto ranges = TranscriptSearch::matches(QStringLiteral("budget"), shown);
    ASSERT_EQ(ranges.size(), 2u);
    // Index 1 makes the second range, in the last paragraph, the active one.
    const AttributedText tinted = rendered(markdown, false, std::nullopt, {ranges, 1});
    const auto& item = tinted.paragraphs()[1];
    // The bullet and its tab take the first two units of the paragraph, so the item's text starts
    // at 2.
    EXPECT_EQ(item.text.mid(2, 6), QStringLiteral("budget"));
    EXPECT_EQ(item.runs[1].format.background().color(), TranscriptAttributedText::searchMatch());
    EXPECT_EQ(item.runs[1].format.fontWeight(), QFont::Bold); // tint keeps the bold
    const auto& last = tinted.paragraphs()[2];
    EXPECT_EQ(last.runs[1].format.background().color(),
              TranscriptAttributedText::searchActiveMatch());
}

TEST(BriefingAttributedText, AParseFailureShowsTheRawLine) {
    // A line already cached would be returned without reaching the replaced parser.
    BriefingAttributedText::clearCaches();
    const auto previous = InlineMarkdown::replaceParser(
        [](QStringView) -> std::optional<std::vector<InlineMarkdown::Run>> {
            return std::nullopt;
        });
    const AttributedText t = rendered(utf8Text("**raw** _text_"));
    // The parser is put back before the assertion, and the caches are cleared after it so that no
    // later test receives the raw fallback line.
    InlineMarkdown::replaceParser(previous);
    BriefingAttributedText::clearCaches();
    EXPECT_EQ(pieces(t), (std::vector<Piece>{{utf8Text("**raw** _text_"), false, false}}));
}

TEST(BriefingAttributedText, CachesLinesAndHeightsUpToTheirLimits) {
    BriefingAttributedText::clearCaches();
    rendered(utf8Text("a\nb\na"));
    // Three lines but two distinct texts: the repeated `a` shares an entry.
    EXPECT_EQ(BriefingAttributedText::cachedLineCount(), 2);
    rendered(utf8Text("x"), false, 20.0); // sized renderings bypass it
    EXPECT_EQ(BriefingAttributedText::cachedLineCount(), 2);
    {
        const BodySize bigger(QGuiApplication::font().pointSizeF() + 3);
        rendered(utf8Text("a"));
        // The guard emptied the cache on entry, so the count is just the `a` rendered under the
        // larger font.
        EXPECT_EQ(BriefingAttributedText::cachedLineCount(), 1);
    }
    // Every text is new, so without a limit the cache would end with at least 4010 entries.
    for (int i = 0; i < 4010; ++i)
        rendered(QStringLiteral("line %1").arg(i));
    EXPECT_LE(BriefingAttributedText::cachedLineCount(), 4001);

    const QString text =
        utf8Text("## Heading\n- a bullet that is long enough to wrap at a narrow width");
    const qreal wide = BriefingAttributedText::height(text, 600);
    const qreal narrow = BriefingAttributedText::height(text, 80);
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(BriefingAttributedText::height(text, 600), wide);
    // Each width has its own entry, and asking for 600 again added none.
    EXPECT_EQ(BriefingAttributedText::cachedHeightCount(), 2);
    EXPECT_EQ(BriefingAttributedText::height(QString(), 600), 0);
    // The widths 100 to 309 are 210 distinct keys, more than the cache may hold.
    for (int i = 0; i < 210; ++i)
        BriefingAttributedText::height(text, 100 + i);
    EXPECT_LE(BriefingAttributedText::cachedHeightCount(), 201);
    {
        // A new font size measures anew instead of answering from the cache.
        const BodySize bigger(QGuiApplication::font().pointSizeF() * 2);
        EXPECT_GT(BriefingAttributedText::height(text, 600), wide);
    }
}
