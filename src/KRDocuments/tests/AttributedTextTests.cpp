/*
 * Checks how attributed text is split into paragraphs, merged with formats, written into a
 * QTextDocument and brought up to date, and how a transcript body gets its indent and search
 * tints. Positions are offsets into the plain string, where a paragraph break takes one place, so
 * a range can cross paragraphs. The update cases fill a document from one list of lines, move it
 * to another, and compare both the returned count and the resulting blocks.
 */
#include "KRDocuments/AttributedText.h"
#include "KRDocuments/TranscriptAttributedText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kr;

namespace {

// Paragraphs whose block formats tell them apart: the first letter of each
// line sets its left margin.
AttributedText lines(const QStringList& list) {
    AttributedText out;
    for (const QString& line : list) {
        AttributedText::Paragraph p;
        p.text = line;
        // `a` is 97, so its margin is 97 % 7 = 6, while `b` gives 0: a `b` block that kept the
        // format of an `a` block fails the comparison. The emptiness test guards line[0], which
        // needs a character.
        p.block.setLeftMargin(line.isEmpty() ? 0 : line[0].unicode() % 7);
        if (!line.isEmpty())
            p.runs.append(AttributedText::Run{line.size(), QTextCharFormat()});
        out.appendParagraph(p);
    }
    return out;
}

// The document shows exactly the paragraphs, with their block formats.
void expectShows(const QTextDocument& doc, const AttributedText& text) {
    // The walk below steps through blocks and paragraphs in parallel, so a differing count ends
    // the helper here. The fatal assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(doc.blockCount(), text.paragraphs().size());
    QTextBlock block = doc.begin();
    for (const auto& p : text.paragraphs()) {
        EXPECT_EQ(block.text(), p.text);
        EXPECT_EQ(block.blockFormat().leftMargin(), p.block.leftMargin()) << p.text.toStdString();
        block = block.next();
    }
}

} // namespace

TEST(AttributedText, PlainTextSplitsAtLineFeedsAndKeepsPositions) {
    const AttributedText t = AttributedText::plain(u"one\n\ntwo", {});
    EXPECT_EQ(t.paragraphs().size(), 3);
    EXPECT_EQ(t.string(), QStringLiteral("one\n\ntwo"));
    EXPECT_EQ(t.length(), 8);
    EXPECT_TRUE(AttributedText::plain(u"", {}).isEmpty());

    // A document holding the text has the plain string's positions, whatever
    // separators it holds.
    const QString tricky = QStringLiteral("a\r\nb\rc\u2029d\n\ne");
    QTextDocument doc;
    QTextCursor cursor(&doc);
    AttributedText::plain(tricky, {}).insertInto(cursor);
    // QTextDocument counts the last block's separator as a character, hence the minus one. Of the
    // 11 units only the three line feeds split, giving 4 blocks; the carriage returns and U+2029
    // still take one position each.
    EXPECT_EQ(doc.characterCount() - 1, tricky.size());
    EXPECT_EQ(doc.blockCount(), 4);
}

TEST(AttributedText, MergeSplitsRunsAcrossParagraphs) {
    AttributedText t = AttributedText::plain(u"abc\ndef", {});
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The range is half-open over the whole string: 1 to 5 covers `b`, `c`, the line feed at 3 and
    // `d`. Each paragraph is therefore cut in two, 1 + 2 units in the first and 1 + 2 in the
    // second.
    t.merge({1, 5}, bold);
    const auto& first = t.paragraphs()[0].runs;
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].length, 1);
    EXPECT_EQ(first[1].length, 2);
    EXPECT_EQ(first[1].format.fontWeight(), QFont::Bold);
    const auto& second = t.paragraphs()[1].runs;
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].length, 1);
    EXPECT_EQ(second[0].format.fontWeight(), QFont::Bold);
    EXPECT_NE(second[1].format.fontWeight(), QFont::Bold);
    t.merge({6, 40}, bold); // beyond the text: only what exists
    EXPECT_EQ(t.paragraphs()[1].runs.last().format.fontWeight(), QFont::Bold);
}

TEST(AttributedText, UpdateWritesOnlyTheParagraphsThatChanged) {
    // `written` is the count update returns. Removals cost 0, and an insertion before kept text
    // costs 2 although only one paragraph is new.
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
        int written;
    } cases[] = {
        {"same", {"a", "b"}, {"a", "b"}, 0},
        {"grown last paragraph", {"a", "b", "c"}, {"a", "b", "cc"}, 1},
        {"appended paragraphs", {"a", "b"}, {"a", "b", "", "c"}, 2},
        {"changed middle", {"a", "b", "c"}, {"a", "x", "c"}, 1},
        {"inserted in the middle", {"a", "c"}, {"a", "b", "c"}, 2},
        {"inserted at the start", {"b", "c"}, {"a", "b", "c"}, 2},
        {"removed from the middle", {"a", "b", "c"}, {"a", "c"}, 0},
        {"removed from the start", {"a", "b", "c"}, {"b", "c"}, 0},
        {"removed at the end", {"a", "b", "c"}, {"a"}, 0},
        {"everything new", {"a", "b"}, {"x", "y", "z"}, 3},
        {"from nothing", {}, {"x", "y"}, 2},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        const AttributedText before = lines(c.before);
        AttributedText::update(doc, {}, before);
        const AttributedText after = lines(c.after);
        // The old text must describe what the document holds now, so this passes the same `before`
        // that filled it.
        EXPECT_EQ(AttributedText::update(doc, before, after), c.written) << c.name;
        expectShows(doc, after);
    }
}

TEST(TranscriptAttributedText, BodyIndentsEveryLineAndTintsMatches) {
    const QString text = QStringLiteral("one two\n\nthree");
    const AttributedText plain = TranscriptAttributedText::body(text, {}, 30);
    EXPECT_EQ(plain.string(), text);
    for (const auto& p : plain.paragraphs()) {
        EXPECT_EQ(p.block.leftMargin(), 30);
        EXPECT_EQ(p.block.textIndent(), 0);
        for (const auto& run : p.runs)
            EXPECT_FALSE(run.format.hasProperty(QTextFormat::BackgroundBrush));
    }

    // The second range is the active one; the third reaches beyond the text
    // (found in an older, longer text) and is skipped.
    const SearchHighlights h{{{0, 3}, {9, 14}, {12, 30}}, 1};
    // The blank line takes a place too, so `three` spans 9 to 14 and the active range covers it
    // entirely. That is why its paragraph has one run; applying the range from 12 would have split
    // it.
    const AttributedText tinted = TranscriptAttributedText::body(text, h, 0);
    const auto& first = tinted.paragraphs()[0].runs;
    EXPECT_EQ(first[0].format.background().color(), TranscriptAttributedText::searchMatch());
    EXPECT_EQ(first[0].format.foreground().color(), QColor(Qt::black));
    EXPECT_FALSE(first[1].format.hasProperty(QTextFormat::BackgroundBrush));
    const auto& third = tinted.paragraphs()[2].runs;
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].format.background().color(), TranscriptAttributedText::searchActiveMatch());

    // An active index beyond the list tints every range as an ordinary match.
    const AttributedText ordinary = TranscriptAttributedText::body(text, {{{0, 3}}, 4}, 0);
    EXPECT_EQ(ordinary.paragraphs()[0].runs[0].format.background().color(),
              TranscriptAttributedText::searchMatch());
    EXPECT_EQ(TranscriptAttributedText::searchMatch(), QColor::fromRgbF(1, 0.9f, 0.35f));
    EXPECT_EQ(TranscriptAttributedText::searchActiveMatch(), QColor::fromRgbF(1, 0.6f, 0.15f));
}
