/*
 * Checks the text column that shows paragraphs with a number or time label beside them. Text,
 * markers, highlights and the pick go in together as one set of fields through apply(), which
 * compares them with what is shown, rewrites only what differs and decides whether to scroll. A
 * click or selection comes out through the pick callback, and the owner hands it back in the
 * fields of both columns. Most tests therefore keep one set of fields, change a value and apply it
 * again. Positions are offsets into the whole text, blank lines included.
 */
#include "text/ParagraphColumn.h"
#include "text/ParagraphMarkers.h"
#include "text/ParagraphTextView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::ui;

namespace {

// Builds predictable text with a blank line between paragraphs and numbers counted from 0.
// paragraphs(5, 2) gives five paragraphs of two sentences, which are nine blocks in the document:
// five of text and four empty.
QString paragraphs(int n, int sentences = 6, const QString& word = QStringLiteral("word")) {
    QStringList out;
    for (int p = 0; p < n; ++p) {
        QStringList s;
        for (int k = 0; k < sentences; ++k)
            s.append(
                QStringLiteral("Paragraph %1 says %2 number %3 again.").arg(p).arg(word).arg(k));
        out.append(s.join(u' '));
    }
    return out.join(QStringLiteral("\n\n"));
}

// A shown column of a fixed size.
struct ColumnShown {
    QWidget window;
    // The window owns the column as its Qt parent, so the raw pointer is not deleted here.
    ParagraphColumn* column = new ParagraphColumn(&window);
    ParagraphColumn::Fields fields;
    std::vector<int> picks;

    explicit ColumnShown(QSize size = {420, 240}) {
        column->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        column->setOnPick([this](int row) { picks.push_back(row); });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ParagraphTextView* view() const { return column->textView(); }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    // Leaves the other fields as the test set them, so a second call acts as an update of the same
    // column. Events are processed so that layout and scrolling have settled before a check.
    void show(const QString& text) {
        fields.text = text;
        column->apply(fields);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ParagraphMarkers, LabelsFromStartsWhenEveryParagraphHasOne) {
    const QString four = QStringLiteral("a\n\nb\n\nc\n\nd");
    // Starts are rounded to whole seconds before they are split: 59.5 becomes 60 and shows as
    // 1:00, 3599.5 becomes 3600 and shows as 1:00:00. Hours appear only from there on, so 3725 =
    // 3600 + 2 * 60 + 5 gives 1:02:05.
    const ParagraphMarkers m({0.4, 59.5, 3599.5, 3725}, four);
    EXPECT_EQ(m.labels, (QStringList{"0:00", "1:00", "1:00:00", "1:02:05"}));

    struct Case {
        const char* name;
        QList<double> starts;
        qsizetype labels;
    } cases[] = {
        {"no starts", {}, 0},
        {"fewer starts than paragraphs", {0, 1, 2}, 0},
        {"more starts than paragraphs", {0, 1, 2, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        // Labels are all or nothing: three starts for four paragraphs give none, while a surplus
        // start is kept and gets its label.
        const ParagraphMarkers markers(c.starts, four);
        EXPECT_EQ(markers.labels.size(), c.labels) << c.name;
        EXPECT_EQ(ParagraphMarkers::timed(c.starts, four).has_value(), c.labels > 0) << c.name;
    }
    EXPECT_EQ(ParagraphMarkers({}, four).gutter, 30);

    // A start that is no number shows the paragraph's number; one before the
    // recording began shows 0:00.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ParagraphMarkers odd({nan, -5, inf, 1e300}, four);
    EXPECT_EQ(odd.labels[0], QString());
    // The text shown falls back to the row counted from one, so row 0 reads "1".
    EXPECT_EQ(odd.text(0), QStringLiteral("1"));
    EXPECT_EQ(odd.labels[1], QStringLiteral("0:00"));
    EXPECT_EQ(odd.labels[2], QString());
    // A finite number but far beyond any integer type, so the test asks for some label and not for
    // a certain one.
    EXPECT_FALSE(odd.labels[3].isEmpty());

    const ParagraphMarkers five({0, 1, 2, 3}, QStringLiteral("a\n\nb\n\nc\n\nd"));
    EXPECT_EQ(five.text(4), QStringLiteral("5")); // a fifth paragraph in the column
}

TEST(ParagraphMarkers, GutterFitsTheLongestLabel) {
    const QStringList labels{"0:00", "12:34", "1:02:03"};
    const qreal w = QFontMetricsF(ParagraphMarkers::labelFont()).horizontalAdvance("1:02:03");
    // The longest label's width plus 10 is rounded up and never goes under 30: an advance of 41.3
    // gives 52, one of 15 gives 30.
    EXPECT_EQ(ParagraphMarkers::width(labels), std::max(std::ceil(w + 10), 30.0));
    EXPECT_GE(ParagraphMarkers::width({"0:00"}), 30);
    EXPECT_EQ(ParagraphMarkers::width({}), 30);
    // Time labels line up: every digit is as wide as every other.
    const QFontMetricsF metrics(ParagraphMarkers::labelFont());
    EXPECT_EQ(metrics.horizontalAdvance("1:11:11"), metrics.horizontalAdvance("0:00:00"));
}

TEST(ParagraphColumn, AChangedTextWritesOnlyTheTailFromWhereItChanges) {
    ColumnShown s;
    const QString five = paragraphs(5, 2);
    s.show(five);
    // Qt counts one closing separator that is not in the text, hence the minus one. Equal sizes
    // are what let text offsets be used as document positions.
    ASSERT_EQ(s.view()->document()->characterCount() - 1, five.size());
    ASSERT_EQ(s.view()->paragraphRanges().size(), 5u);
    const QTextBlock first = s.view()->document()->firstBlock();
    // Qt raises a block's revision when the block is edited, so an unchanged number proves that
    // the first paragraph was not written again.
    const int firstRevision = first.revision();

    s.show(five + QStringLiteral(" One more sentence."));
    EXPECT_EQ(s.view()->lastWrittenBlocks(), 1);
    EXPECT_EQ(s.view()->document()->firstBlock().revision(), firstRevision);

    // A word inserted in the second of five paragraphs rewrites paragraphs two
    // to five (and the blank lines between them).
    QString edited = s.fields.text;
    // Paragraphs count from 0, so this is the second one. 9 is the length of "Paragraph", which
    // makes the text read "Paragraph new 1 says".
    edited.insert(edited.indexOf(QStringLiteral("Paragraph 1")) + 9, QStringLiteral(" new"));
    s.show(edited);
    // Four paragraphs and the three blank lines between them.
    EXPECT_EQ(s.view()->lastWrittenBlocks(), 7);
    EXPECT_EQ(s.view()->document()->toPlainText(), edited);

    // Cut back to just after a separator: the empty tail adds no paragraph.
    const QString cut = edited.left(edited.lastIndexOf(QStringLiteral("\n\n")) + 2);
    s.show(cut);
    EXPECT_EQ(s.view()->paragraphRanges().size(), 4u);
    EXPECT_EQ(s.view()->document()->toPlainText(), cut);

    // A new gutter rebuilds everything: every paragraph's indent changes.
    s.fields.markers = ParagraphMarkers({0, 1, 2, 3, 4}, cut);
    s.column->apply(s.fields);
    EXPECT_EQ(s.view()->lastWrittenBlocks(), s.view()->document()->blockCount());
    EXPECT_EQ(s.view()->document()->lastBlock().blockFormat().leftMargin(),
              s.fields.markers->gutter);
}

TEST(ParagraphColumn, FollowsTheEndOfAGrowingTextOnlyWhileTheReaderIsThere) {
    struct Case {
        const char* name;
        // Without this, a text is followed only if it extends the old one; with it, a rewritten
        // end is followed as well.
        bool followsRevisions;
        bool extends; // the new text begins with the old one
        bool searching;
        bool scrolledUp;
        bool follows;
        // The column grows shorter or narrower first (a line shown under it,
        // a pane beside it): a reader at the end is still there.
        QSize resizedTo = {};
    } cases[] = {
        {"extension", false, true, false, false, true},
        {"rewritten tail", false, false, false, false, false},
        {"rewritten tail, following revisions", true, false, false, false, true},
        {"extension, following revisions", true, true, false, false, true},
        {"a search is open", true, true, true, false, false},
        {"scrolled up", true, true, false, true, false},
        {"shorter first", true, true, false, false, true, {420, 200}},
        {"narrower first", true, true, false, false, true, {300, 240}},
        {"scrolled up, shorter first", true, true, false, true, false, {420, 200}},
    };
    for (const Case& c : cases) {
        ColumnShown s;
        s.fields.followsRevisions = c.followsRevisions;
        const QString old = paragraphs(12);
        s.show(old); // the first text opens at its end
        ASSERT_TRUE(s.view()->isAtEnd()) << c.name;
        // Nine pixels above the end is already enough to count as having left it.
        if (c.scrolledUp)
            s.bar()->setValue(s.bar()->maximum() - 9);
        // A default QSize is -1 by -1 and so not valid, which makes the rows that leave it out
        // skip the resize.
        if (c.resizedTo.isValid()) {
            s.column->resize(c.resizedTo);
            QCoreApplication::processEvents();
            EXPECT_EQ(s.view()->isAtEnd(), !c.scrolledUp) << c.name << ": after the resize";
        }
        // Read after the resize, which may itself move the bar, so that only the effect of the new
        // text is measured.
        const int before = s.bar()->value();
        s.fields.isSearching = c.searching;
        const QString grown = paragraphs(3, 2, QStringLiteral("more"));
        // Dropping the last ten characters is what makes the other variant a rewrite, because the
        // new text then no longer begins with the old one.
        s.show(c.extends ? old + QStringLiteral("\n\n") + grown
                         : old.left(old.size() - 10) + QStringLiteral("\n\n") + grown);
        EXPECT_EQ(s.view()->isAtEnd(), c.follows) << c.name;
        if (!c.follows) {
            EXPECT_EQ(s.bar()->value(), before) << c.name;
        }
    }

    // A text that fitted shows its end too: once the column is too short for
    // it, it keeps to the end, unless it is a stored document.
    for (const bool followsNewest : {true, false}) {
        ColumnShown s;
        s.fields.followsNewest = followsNewest;
        s.show(paragraphs(3, 2));
        ASSERT_EQ(s.bar()->maximum(), 0) << "the text does not fit";
        // 40 pixels are too few for the three paragraphs that fitted into 240, so a scroll range
        // appears without any change of text.
        s.column->resize(420, 40);
        QCoreApplication::processEvents();
        ASSERT_GT(s.bar()->maximum(), 0);
        EXPECT_EQ(s.view()->isAtEnd(), followsNewest);
    }
}

TEST(ParagraphColumn, MovingTheActiveMatchRepaintsTwoRangesAndScrollsOnce) {
    ColumnShown s;
    const QString text = paragraphs(20);
    s.fields.isSearching = true;
    s.show(text);
    std::vector<TextRange> ranges;
    // There is one "says" in each sentence, so 20 paragraphs of six sentences give 120 ranges.
    for (qsizetype at = text.indexOf(QStringLiteral("says")); at >= 0;
         at = text.indexOf(QStringLiteral("says"), at + 1))
        ranges.push_back({at, at + 4});
    s.fields.highlights = {ranges, 0};
    s.column->apply(s.fields);
    EXPECT_EQ(s.view()->lastTintRepaints(), int(ranges.size()));

    s.fields.highlights.activeIndex = 100; // far down the text
    s.column->apply(s.fields);
    // Just the match that lost the active tint and the one that gained it. Index 100 is 16 * 6 +
    // 4, sentence 4 of paragraph 16.
    EXPECT_EQ(s.view()->lastTintRepaints(), 2);
    EXPECT_EQ(s.view()->activeTint(), ranges[100]);
    EXPECT_GT(s.bar()->value(), 0);

    s.bar()->setValue(0); // the reader scrolls away; the same match does not pull back
    s.column->apply(s.fields);
    EXPECT_EQ(s.bar()->value(), 0);
    // Applying equal fields does no tint work, so the count of the last real change still stands.
    EXPECT_EQ(s.view()->lastTintRepaints(), 2);

    // Only what is on screen is handed to the view as tints.
    EXPECT_LT(s.view()->extraSelections().size(), int(ranges.size()));
    EXPECT_GT(s.view()->extraSelections().size(), 0);
}

TEST(ParagraphColumn, AClickPicksAParagraphAndTheFacingColumnRevealsIt) {
    QWidget window;
    window.resize(840, 240);
    ParagraphColumn left(&window), right(&window);
    left.setGeometry(0, 0, 420, 240);
    right.setGeometry(420, 0, 420, 240);
    std::vector<int> picked;
    left.setOnPick([&](int row) { picked.push_back(row); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ParagraphColumn::Fields l, r;
    l.text = r.text = paragraphs(30);
    l.side = 0;
    r.side = 1;
    left.apply(l);
    right.apply(r);
    // A first text opens at its end, so the left column is brought to the top to have paragraph 2
    // in reach of a click. The right one stays at the end and has to scroll later.
    left.textView()->verticalScrollBar()->setValue(0);
    const int rightScroll = right.textView()->verticalScrollBar()->value();
    ASSERT_GT(rightScroll, 0);

    // Click inside paragraph 2 of the left column.
    ParagraphTextView* view = left.textView();
    const TextRange p2 = view->paragraphRanges()[2];
    QTextCursor c(view->document());
    c.setPosition(int(p2.lower) + 5);
    // cursorRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(c).center());
    ASSERT_EQ(picked, std::vector<int>{2});

    // The owner passes the pick to both columns.
    l.pick = r.pick = ParagraphPick{2, 0, 1};
    left.apply(l);
    right.apply(r);
    EXPECT_EQ(left.textView()->pickedRow(), 2);
    EXPECT_EQ(right.textView()->pickedRow(), 2);
    EXPECT_EQ(left.textView()->verticalScrollBar()->value(), 0); // the clicked column stays
    const auto band = right.textView()->band(2);
    ASSERT_TRUE(band);
    // The band is measured in the document, so its top less 4 is the scroll value that puts the
    // paragraph 4 pixels below the upper edge.
    EXPECT_EQ(right.textView()->verticalScrollBar()->value(), int(std::lround(band->top() - 4)));

    // Both columns draw the band behind the picked paragraph.
    const QImage image = window.grab().toImage();
    const QColor background = image.pixelColor(2, 2);
    QColor accent = window.palette().color(QPalette::Highlight);
    // 16 percent of the highlight colour over 84 percent of the background: a channel of 0 over
    // 255 gives 0.84 * 255 = 214.2, so 214.
    const auto blended = [&](int channel, int under) {
        return int(std::lround(0.16 * channel + 0.84 * under));
    };
    const QColor expected(blended(accent.red(), background.red()),
                          blended(accent.green(), background.green()),
                          blended(accent.blue(), background.blue()));
    for (ParagraphColumn* column : {&left, &right}) {
        ParagraphTextView* v = column->textView();
        const auto b = v->band(2);
        // Subtracting the scroll value turns the band's document position into a viewport one,
        // which is then mapped to the window because the image shows the whole window.
        const int y = int(b->center().y()) - v->verticalScrollBar()->value();
        const QPoint at = v->viewport()->mapTo(&window, QPoint(v->viewport()->width() - 3, y));
        const QColor seen = image.pixelColor(at);
        EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.blue() - expected.blue()),
                  6)
            << seen.name().toStdString() << " " << expected.name().toStdString();
    }

    // The same token again moves nothing.
    right.textView()->verticalScrollBar()->setValue(rightScroll);
    right.apply(r);
    EXPECT_EQ(right.textView()->verticalScrollBar()->value(), rightScroll);
    // A new pick of a paragraph already in view moves nothing either.
    right.textView()->verticalScrollBar()->setValue(0);
    // The token is new this time, so it is the paragraph being in view that keeps the column
    // still.
    r.pick = ParagraphPick{1, 0, 2};
    right.apply(r);
    EXPECT_EQ(right.textView()->verticalScrollBar()->value(), 0);
}

TEST(ParagraphColumn, SelectionsPickOnlyWithinOneParagraph) {
    ColumnShown s;
    s.show(paragraphs(4, 2));
    ParagraphTextView* view = s.view();
    const auto ranges = view->paragraphRanges();
    // Setting the cursor on the view takes the same route as a reader's selection, so the pick
    // callback runs. Equal ends give a bare caret.
    const auto select = [&](qsizetype from, qsizetype to) {
        QTextCursor c(view->document());
        c.setPosition(int(from));
        c.setPosition(int(to), QTextCursor::KeepAnchor);
        view->setTextCursor(c);
    };
    select(ranges[1].lower + 2, ranges[2].lower + 3); // across two paragraphs
    EXPECT_TRUE(s.picks.empty());
    select(ranges[2].upper, ranges[2].upper); // a caret at a paragraph's end
    EXPECT_EQ(s.picks, std::vector<int>{2});
    select(ranges[3].lower, ranges[3].upper); // the whole paragraph
    EXPECT_EQ(s.picks, (std::vector<int>{2, 3}));

    // The upper bound lies just past the last character and still belongs to the paragraph; one
    // more character reaches into the separator, and the range then has no row.
    EXPECT_EQ(view->row({ranges[0].upper, ranges[0].upper}), 0);
    EXPECT_EQ(view->row({ranges[0].upper, ranges[0].upper + 1}), std::nullopt);
}

TEST(ParagraphColumn, ReplacingTheTextKeepsASelectionThatStillFits) {
    ColumnShown s;
    const QString text = paragraphs(3, 2);
    s.show(text);
    QTextCursor c(s.view()->document());
    c.setPosition(5);
    c.setPosition(12, QTextCursor::KeepAnchor);
    s.view()->setTextCursor(c);
    // Selecting inside the first paragraph reported a pick of its own, which must not be mistaken
    // for one caused by the new text.
    s.picks.clear();

    s.show(text + QStringLiteral(" Grown."));
    EXPECT_EQ(s.view()->textCursor().selectionStart(), 5);
    EXPECT_EQ(s.view()->textCursor().selectionEnd(), 12);
    EXPECT_TRUE(s.picks.empty()); // applying text never reports a pick

    // Eight characters are left, so a selection from 5 to 12 no longer fits; it is dropped whole
    // and not shortened, and the caret goes to the start.
    s.show(text.left(8));
    EXPECT_EQ(s.view()->textCursor().position(), 0);
    EXPECT_FALSE(s.view()->textCursor().hasSelection());
    EXPECT_TRUE(s.picks.empty());
}

TEST(ParagraphColumn, TheTextKeepsItsWidthBesideTheScrollBarLane) {
    ColumnShown s;
    s.show(QStringLiteral("Short."));
    const int lane = s.view()->laneWidth();
    // The lane is kept free even when there is nothing to scroll, so the lines do not wrap anew
    // once the bar is needed.
    EXPECT_EQ(s.view()->viewport()->width(), s.column->width() - lane);
    s.show(paragraphs(30));
    ASSERT_GT(s.bar()->maximum(), 0);
    EXPECT_EQ(s.view()->viewport()->width(), s.column->width() - lane);
    EXPECT_EQ(ParagraphColumn::scrollerTrackStart(), lane - 4);
    EXPECT_EQ(s.column->sizeHint(), QSize(320, 320));
}

TEST(ParagraphColumn, ANewApplicationFontWritesTheTextAnew) {
    ColumnShown s;
    s.show(paragraphs(3, 2));
    const QFont saved = QApplication::font();
    QFont bigger = saved;
    bigger.setPointSizeF(saved.pointSizeF() + 6);
    // The font belongs to the whole application, so it is put back before the checks; later tests
    // would otherwise lay out their text with the bigger one.
    QApplication::setFont(bigger);
    QCoreApplication::processEvents();
    // Copied out as a value while the bigger font is set, because restoring the font writes the
    // text again.
    const QTextCharFormat shown = s.view()->document()->lastBlock().begin().fragment().charFormat();
    QApplication::setFont(saved);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.font().pointSizeF(), bigger.pointSizeF());
    EXPECT_EQ(s.view()->document()->toPlainText(), s.fields.text);
}
