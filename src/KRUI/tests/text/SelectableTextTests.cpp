/*
 * Checks the text views, and the measuring code they are compared with, mostly on shown widgets. A
 * view is given one function that renders its text for a width and one that answers its height;
 * the tests then change the text, the width or the application font and look at what was rendered
 * or rewritten. Another test places an anchor on a search match and compares it with the measured
 * line top.
 */
#include "KRDocuments/BriefingAttributedText.h"
#include "KRDocuments/TextMeasure.h"
#include "kit/Palette.h"
#include "text/BriefingText.h"
#include "text/SelectableTextView.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::ui;

namespace {

AttributedText plain(const QString& text) {
    return AttributedText::plain(text, {});
}

struct SelectableShown {
    QWidget window;
    SelectableTextView* view = new SelectableTextView(&window);
    AttributedText current = plain(QStringLiteral("first paragraph\nsecond paragraph"));
    int asked = 0;

    SelectableShown() {
        view->setGeometry(0, 0, 300, 100);
        window.resize(300, 100);
        view->setContent(
            [this](qreal) {
                ++asked;
                return current;
            },
            [](qreal) { return 40.0; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void select(int from, int to) {
        QTextCursor c(view->document());
        c.setPosition(from);
        // KeepAnchor moves only the far end; without it the anchor would follow and nothing would
        // be selected.
        c.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(c);
    }
};

} // namespace

TEST(SelectableText, TheSameRenderingLeavesSelectionAndDisplayAlone) {
    SelectableShown s;
    const int written = s.view->redrawCount();
    s.select(2, 9);
    s.view->redraw();
    EXPECT_EQ(s.view->redrawCount(), written);
    EXPECT_EQ(s.view->textCursor().selectionStart(), 2);
    EXPECT_EQ(s.view->textCursor().selectionEnd(), 9);
    EXPECT_EQ(s.view->paragraphRanges().size(), 1u); // no blank line: one paragraph
}

TEST(SelectableText, ASelectionSurvivesGrowthAndCollapsesWhenTheTextShrinks) {
    SelectableShown s;
    s.select(2, 9);
    // The addition makes an empty block and a block for the new word, hence 2 blocks written, and
    // the blank line starts a second paragraph.
    s.current = plain(QStringLiteral("first paragraph\nsecond paragraph\n\nthird"));
    s.view->redraw();
    EXPECT_EQ(s.view->lastWrittenBlocks(), 2); // the shown lines stay: only the new ones
    EXPECT_EQ(s.view->textCursor().selectionStart(), 2);
    EXPECT_EQ(s.view->textCursor().selectionEnd(), 9);
    EXPECT_EQ(s.view->paragraphRanges().size(), 2u);

    // The new text has 4 characters and the selection ended at 9, so it is dropped and the cursor
    // goes to 0; the part from 2 to 4 is not kept.
    s.current = plain(QStringLiteral("tiny"));
    s.view->redraw();
    EXPECT_FALSE(s.view->textCursor().hasSelection());
    EXPECT_EQ(s.view->textCursor().position(), 0);
}

TEST(SelectableText, RendersAgainOnlyWhenTheWidthChanges) {
    SelectableShown s;
    const int asked = s.asked;
    s.view->resize(300, 140); // taller, same width
    EXPECT_EQ(s.asked, asked);
    s.view->resize(301, 140);
    EXPECT_EQ(s.asked, asked + 1);
}

TEST(SelectableText, AnswersSizeProposalsWithTheHeightRoundedUp) {
    const auto height = [](qreal) { return 10.2; };
    // 10.2 becomes 11, since rounding down would leave too little height for the text. A width
    // that is zero, negative, infinite or not a number gets no answer, and neither does a height
    // of zero, so callers must handle an empty result.
    EXPECT_EQ(SelectableTextView::sizeThatFits(200, height), 11);
    EXPECT_FALSE(SelectableTextView::sizeThatFits(0, height));
    EXPECT_FALSE(SelectableTextView::sizeThatFits(-5, height));
    EXPECT_FALSE(SelectableTextView::sizeThatFits(std::numeric_limits<qreal>::infinity(), height));
    EXPECT_FALSE(SelectableTextView::sizeThatFits(std::numeric_limits<qreal>::quiet_NaN(), height));
    EXPECT_FALSE(SelectableTextView::sizeThatFits(200, [](qreal) { return 0.0; }));
}

TEST(TextMeasure, MeasuresHeightsAndLineTops) {
    const AttributedText text =
        plain(QStringLiteral("one line\nanother line that is long enough to wrap somewhere"));
    EXPECT_EQ(TextMeasure::height(plain(QString()), 200), 0);
    EXPECT_EQ(TextMeasure::height(text, 0), 0);
    const qreal wide = TextMeasure::height(text, 800);
    const qreal narrow = TextMeasure::height(text, 60);
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, wide);

    EXPECT_EQ(TextMeasure::top(0, text, 800), 0);
    // The first line fills positions 0 to 7 and its newline is 8, so 9 is the first character of
    // the second line. Valid positions run from 0 to length - 1; the length itself gets no answer.
    const auto second = TextMeasure::top(9, text, 800);
    ASSERT_TRUE(second);
    EXPECT_GT(*second, 0);
    EXPECT_GT(*TextMeasure::top(text.length() - 1, text, 60), *second);
    EXPECT_FALSE(TextMeasure::top(-1, text, 800));
    EXPECT_FALSE(TextMeasure::top(text.length(), text, 800));
    EXPECT_FALSE(TextMeasure::top(0, text, 0));
}

TEST(BriefingText, AnAnchorMarksTheLineOfTheActiveMatch) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* briefing = new BriefingText;
    layout->addWidget(briefing);
    layout->addStretch();
    window.resize(320, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QString markdown = QStringLiteral("## One\nfirst\n\n## Two\n- second match");
    const QString shown = BriefingAttributedText::searchText(markdown);
    // The match is looked up in the search text and not in the markdown, because the highlight
    // range counts characters of that text. The 5 below is the length of the word, and the 0 makes
    // the first range the active one.
    const qsizetype at = shown.indexOf(QStringLiteral("match"));
    const SearchHighlights highlights{{{at, at + 5}}, 0};

    briefing->set(markdown, highlights, QStringLiteral("anchor"));
    QCoreApplication::processEvents();
    QWidget* anchor = briefing->anchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->objectName(), QStringLiteral("anchor"));
    EXPECT_EQ(anchor->size(), QSize(1, 1));
    const auto top = briefing->matchAnchor(briefing->width());
    ASSERT_TRUE(top);
    EXPECT_GT(*top, 0);
    // A widget sits on whole pixels while the measured top may be a fraction, hence the tolerance
    // of 1.
    EXPECT_NEAR(anchor->y(), *top, 1);
    EXPECT_GE(briefing->height(), int(*top));

    EXPECT_FALSE(briefing->matchAnchor(0));
    briefing->set(markdown, {{{at, at + 5}}, 3}, QStringLiteral("anchor")); // out of range
    EXPECT_FALSE(briefing->anchor());
    briefing->set(markdown, highlights, std::nullopt); // no anchor name
    EXPECT_FALSE(briefing->anchor());
    briefing->set(QString(), {}, QStringLiteral("anchor"));
    EXPECT_FALSE(briefing->anchor());
    EXPECT_EQ(BriefingAttributedText::height(QString(), 300), 0);
}

TEST(BriefingText, ANewApplicationFontRendersAnew) {
    BriefingText briefing;
    briefing.resize(300, 200);
    briefing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&briefing));
    briefing.set(QStringLiteral("Some **bold** text"), {}, std::nullopt);
    const QFont saved = QApplication::font();
    QFont bigger = saved;
    bigger.setPointSizeF(saved.pointSizeF() + 6);
    QApplication::setFont(bigger);
    QCoreApplication::processEvents();
    // The size is read while the larger font is in force and compared after the old one is back,
    // so later tests start from the saved font. Run 0 is the plain text before the bold word.
    const qreal size = briefing.view()->shown().paragraphs()[0].runs[0].format.font().pointSizeF();
    QApplication::setFont(saved);
    QCoreApplication::processEvents();
    EXPECT_EQ(size, bigger.pointSizeF());
}

TEST(BriefingText, DrawsBulletMarksInTheInterfacesSecondaryColour) {
    BriefingText briefing;
    briefing.resize(300, 200);
    briefing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&briefing));
    briefing.set(QStringLiteral("- an item"), {}, std::nullopt);
    QCoreApplication::processEvents();
    const auto& paragraphs = briefing.view()->shown().paragraphs();
    ASSERT_EQ(paragraphs.size(), 1);
    ASSERT_FALSE(paragraphs[0].runs.isEmpty());
    // The mark comes ahead of the item's text, which is why run 0 is the one to look at.
    EXPECT_EQ(paragraphs[0].runs[0].format.foreground().color(),
              Palette::secondaryLabel(QApplication::palette()));
}
