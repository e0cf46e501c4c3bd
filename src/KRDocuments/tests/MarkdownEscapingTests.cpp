// The Markdown export carries the words a person or the recognizer wrote so
// that a Markdown reader shows them as they were said.
#include "ExportFixtures.h"

#include <gtest/gtest.h>
#include <md4c.h>

using namespace kr;
using kr::test::englishUTC;
using Context = TranscriptExport::EscapeContext;

// Escaping depends on the context. In a block, list, quote and heading marks count only at a
// line's start, while *, _, ` and ~ are escaped anywhere. A heading escapes each # but not a
// leading dash.
TEST(MarkdownEscaping, SpokenTextIsEscapedWhereMarkdownWouldReadIt) {
    struct Case {
        const char* text;
        Context context;
        const char* escaped;
    };
    // Some rows mark limits. "10.5" is no list item, as no space follows the dot, and
    // "1234567890." has ten digits where CommonMark allows nine. Spaces before a line break are
    // dropped, since two would force a hard break, but those at the end of the text stay.
    const std::vector<Case> cases = {
        {"plain words, 3.5 and a.b", Context::block, "plain words, 3.5 and a.b"},
        {"2 * 3 and a_b", Context::block, "2 \\* 3 and a\\_b"},
        {"**bold** `code` ~~gone~~", Context::block,
         "\\*\\*bold\\*\\* \\`code\\` \\~\\~gone\\~\\~"},
        {"[link](x) ![i](y)", Context::block, "\\[link](x) !\\[i](y)"},
        {"<b>tag</b> a < b", Context::block, "\\<b>tag\\</b> a \\< b"},
        {"C:\\temp", Context::block, "C:\\\\temp"},
        {"&amp; &#38; &x; & and &;", Context::block, "\\&amp; \\&#38; \\&x; & and &;"},
        {"# heading", Context::block, "\\# heading"},
        {"a # b", Context::block, "a # b"},
        {"> quote\n- dash\n+ plus\n= equals", Context::block,
         "\\> quote\n\\- dash\n\\+ plus\n\\= equals"},
        {"1. one\n2) two\n10.5 ten\n1234567890. big", Context::block,
         "1\\. one\n2\\) two\n10.5 ten\n1234567890. big"},
        {"   - indented", Context::block, "   \\- indented"},
        {"a - b and 1. c", Context::block, "a - b and 1. c"},
        {"two spaces  \nnext\t\r\nlast  ", Context::block, "two spaces\nnext\r\nlast  "},
        {"---\n===", Context::block, "\\---\n\\==="},
        {"Room # 1 #", Context::heading, "Room \\# 1 \\#"},
        {"- not a list *here*", Context::heading, "- not a list \\*here\\*"},
        {"# a | b *c*\nd", Context::cell, "# a | b \\*c\\*\nd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            TranscriptExport::escapedMarkdown(QString::fromUtf8(c.text), c.context).toStdString(),
            c.escaped)
            << c.text;
}

namespace {

// What a Markdown reader shows: the text of every block, one line each, and
// every construct other than headings, paragraphs and tables it found.
struct Reading {
    // Finished blocks in reading order; current collects the block being read until leaveBlock
    // moves it here.
    QStringList lines;
    QString current;
    // Must be empty after a correct export: each entry is markup that the reader found in words
    // meant as plain text.
    QStringList constructs;
    QString href;
    // The position in current where the open link's text begins, so leaveSpan can cut out just
    // what the link shows.
    qsizetype linkStart = 0;
};

int enterBlock(MD_BLOCKTYPE type, void*, void* user) {
    auto* r = static_cast<Reading*>(user);
    switch (type) {
    case MD_BLOCK_DOC:
    case MD_BLOCK_H:
    case MD_BLOCK_P:
    case MD_BLOCK_TABLE:
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
    case MD_BLOCK_TR:
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        break;
    default:
        r->constructs << QStringLiteral("block %1").arg(int(type));
    }
    // Zero tells md4c to go on; any other value from a callback would stop the parse.
    return 0;
}

int leaveBlock(MD_BLOCKTYPE, void*, void* user) {
    auto* r = static_cast<Reading*>(user);
    // Containers end after their contents: a table row closes when its last cell has already
    // emptied current, so it adds no line.
    if (!r->current.isEmpty())
        r->lines << r->current;
    r->current.clear();
    return 0;
}

// A link is allowed only as a viewer's own link of an address written out,
// which shows the address as it stands.
int enterSpan(MD_SPANTYPE type, void* detail, void* user) {
    auto* r = static_cast<Reading*>(user);
    if (type == MD_SPAN_A) {
        const auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
        // md4c hands out a pointer and a size without a closing zero, so the size must be passed
        // on.
        r->href = QString::fromUtf8(a->href.text, static_cast<qsizetype>(a->href.size));
        r->linkStart = r->current.size();
        return 0;
    }
    // Every span other than a link, such as emphasis, code or strikethrough, means that a mark was
    // left unescaped.
    r->constructs << QStringLiteral("span %1").arg(int(type));
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* user) {
    auto* r = static_cast<Reading*>(user);
    if (type == MD_SPAN_A && !r->href.endsWith(r->current.mid(r->linkStart)))
        r->constructs << QStringLiteral("link to ") + r->href;
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
    auto* r = static_cast<Reading*>(user);
    const QString piece = QString::fromUtf8(data, static_cast<qsizetype>(size));
    switch (type) {
    case MD_TEXT_NORMAL:
        r->current += piece;
        break;
    case MD_TEXT_SOFTBR:
        r->current += u' ';
        break;
    case MD_TEXT_BR:
        // "<br>" in a table cell is the cell's line break; anywhere else a hard
        // break is a construct the words did not ask for.
        r->current += u' ';
        break;
    default:
        // Code, HTML and entities arrive here. The piece is recorded as a construct and still
        // added, so the comparison of words shows where it stood.
        r->constructs << QStringLiteral("text %1: %2").arg(int(type)).arg(piece);
        r->current += piece;
    }
    return 0;
}

Reading read(const QString& markdown) {
    const QByteArray utf8 = markdown.toUtf8();
    // Zero initialization matters: md4c requires abi_version to be 0, and callbacks that are not
    // set must be null.
    MD_PARSER parser{};
    // The GitHub dialect adds tables, strikethrough and links made from bare addresses, so the
    // export is held against those marks too.
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    Reading r;
    // md_parse gives 0 on success; otherwise the reading may stop partway and the later checks
    // would mislead.
    EXPECT_EQ(md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &r), 0);
    return r;
}

QString flowed(const QStringList& lines) {
    // Line breaks and runs of spaces become one space, so the comparison covers the words and
    // their order but not where paragraphs divide.
    return lines.join(u' ').simplified();
}

} // namespace

TEST(MarkdownEscaping, AMarkdownReaderShowsTheSpokenWords) {
    const std::vector<kr::test::SpokenRow> rows = {
        {"stars and underscores", "Call", "2 * 3 is **six**, _seven_ and __init__"},
        {"a number sign", "Call", "# one\n\n## two"},
        {"list and quote marks", "Call", "1. first\n\n2) second\n\n- third\n\n+ fourth\n\n> fifth"},
        {"markup and references", "Call", "<b>bold</b> <br> &amp; &#38; <!-- note -->"},
        {"links and images", "Call", "[link](x) ![image](y) <http://x.y> www.x.y"},
        {"back-ticks and fences", "Call", "`code`\n\n```\n\n~~~ and ~~gone~~"},
        {"setext underlines and rules", "Call", "one\n===\ntwo\n---\n***\n___"},
        {"two trailing spaces", "Call", "one  \ntwo"},
        {"a backslash", "Call", "C:\\temp\\*.txt and \\"},
        {"a title with Markdown", "*Budget* # 1 [x](y) #", "words"},
        {"a table of translations", "Call", "# a | b\n\n*c*\n\n1. d", "# e | f\n\n*g*\n\n1. h"},
    };
    for (const kr::test::SpokenRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TranscriptExport::Document d = row.document();
        const QString markdown = TranscriptExport::markdown(
            d, row.options(), TranscriptExport::BilingualLayout::table, englishUTC());
        const Reading reading = read(markdown);
        EXPECT_TRUE(reading.constructs.isEmpty())
            << reading.constructs.join(u'\n').toStdString() << "\n"
            << markdown.toStdString();

        // The order in which the reader meets them: title, date line, then the transcript's
        // heading.
        QStringList expected = {row.title, TranscriptExport::dateLine(d, englishUTC()),
                                englishUTC().words.transcript};
        // With a translation the transcript is a table. Its header cells come first, then the
        // cells row by row, so each original paragraph is followed by its translation.
        if (row.translation) {
            expected << englishUTC().words.original
                     << englishUTC().words.translation + QStringLiteral(" (de)");
            for (const auto& pair :
                 TranscriptExport::pairedParagraphs(row.transcript, *row.translation, false))
                expected << pair.original << pair.translation;
        } else {
            expected << row.transcript;
        }
        // Finding no constructs is not enough: a lost word or a visible backslash shows up only in
        // this comparison.
        EXPECT_EQ(flowed(reading.lines).toStdString(), flowed(expected).toStdString())
            << markdown.toStdString();
    }
}
