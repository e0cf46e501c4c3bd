/*
 * Builds the legal screens as real Qt widgets and reads back their text, fonts, colours, geometry
 * and window state. The checks go from the inside out: the clause list alone, then the document
 * view that scrolls it, then the registry that keeps one window per document, and the section
 * whose buttons ask for a document through a callback. Layout and deferred deletion depend on Qt's
 * event queue, so tests that read positions show the widget and process events first, and tests
 * that close windows deliver the pending deletions themselves.
 */
#include "kit/Palette.h"
#include "legal/LegalClauseList.h"
#include "legal/LegalDocView.h"
#include "legal/LegalSection.h"
#include "legal/LegalWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kr;
using namespace kr::ui;

namespace {

// A missing translation is recorded as a failure here, and the empty contents then let the caller
// go on without dereferencing an empty optional.
LegalDocument::Contents germanTerms() {
    const auto contents = LegalDocument(LegalDocument::terms).translation("de");
    EXPECT_TRUE(contents.has_value());
    return contents.value_or(LegalDocument::Contents{});
}

// Lays a clause list out at a width, as a scroll area would.
void layOut(QWidget& widget, int width) {
    // Qt answers a negative height when a widget's height does not depend on its width; 800 stands
    // in for that case so the widget still gets a usable size.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : 800);
    widget.show();
    // Showing only queues part of the layout work. Without this pass the child labels could still
    // report their geometry from before the layout.
    QApplication::processEvents();
}

bool isSelectable(const QLabel* label) {
    return label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

// Renders a view to a PNG for looking at, when KR_LEGAL_RENDER_DIR names a
// folder.
void renderLegalForReview(QWidget& widget, const QString& name) {
    // An unset variable reads as empty, so an ordinary run writes no files.
    const QByteArray dir = qgetenv("KR_LEGAL_RENDER_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget.grab().save(QString::fromLocal8Bit(dir) + '/' + name + ".png");
}

} // namespace

// The width of 472 equals 520 - 2 * 24: the ideal width of the terms window less the page margins
// that the document view test measures.
TEST(LegalClauseList, TranslationNoticeIsItalicSecondaryAndAboveTheClauses) {
    LegalClauseList list(germanTerms());
    layOut(list, 472);
    QLabel* notice = list.noticeLabel();
    // An assertion rather than an expectation, because the lines below dereference the label.
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->font().italic());
    EXPECT_LT(notice->font().pointSizeF(), list.font().pointSizeF());
    EXPECT_EQ(notice->palette().color(QPalette::WindowText),
              Palette::secondaryLabel(list.palette()));
    ASSERT_FALSE(list.headingLabels().isEmpty());
    // Geometry is relative to the parent widget, so this comparison means something only while
    // notice and headings are children of the same widget.
    EXPECT_LT(notice->geometry().bottom(), list.headingLabels().front()->geometry().top());
    EXPECT_TRUE(isSelectable(notice));
    EXPECT_EQ(list.headingLabels().front()->text(), "1. Verarbeitung auf dem Gerät");
    renderLegalForReview(list, "clause-list-de");
}

TEST(LegalClauseList, EnglishTextHasNoNotice) {
    // Built from the document itself, not from a translation's contents, the list has to leave the
    // notice out for each case; the raw value names the failing one.
    for (LegalDocument document : LegalDocument::allCases()) {
        LegalClauseList list(document);
        EXPECT_EQ(list.noticeLabel(), nullptr) << document.rawValue().toStdString();
    }
}

// The terms get a running number in front of each checked title, while the other two documents
// show their titles bare. Comparing the first two headings shows that the number counts up and is
// not a fixed prefix.
TEST(LegalClauseList, HeadingsShowNumbersOnlyForTheTerms) {
    struct Case {
        LegalDocument document;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {LegalDocument::terms, "1. On-device processing", "2. Recording consent"},
        {LegalDocument::privacy, "Kestrel Room runs entirely on your device", "No data collection"},
        {LegalDocument::thirdParty, "About these notices", "Bundled models"},
    };
    for (const Case& c : cases) {
        LegalClauseList list(c.document);
        // Guards the two index accesses below, which would read past the end of a shorter list.
        ASSERT_GE(list.headingLabels().size(), 2);
        EXPECT_EQ(list.headingLabels()[0]->text(), c.first);
        EXPECT_EQ(list.headingLabels()[1]->text(), c.second);
        // One heading per clause, so a clause that lost its heading is noticed even beyond the
        // first two.
        EXPECT_EQ(list.headingLabels().size(), c.document.clauses().size());
    }
}

TEST(LegalClauseList, HeadingsAreNotSelectableBodiesAre) {
    LegalClauseList list(LegalDocument::privacy);
    // Headings and bodies come in pairs; a clause with only one of them would make the counts
    // differ.
    ASSERT_EQ(list.headingLabels().size(), list.bodyLabels().size());
    for (QLabel* heading : list.headingLabels()) {
        EXPECT_FALSE(isSelectable(heading));
        // Stricter than the line above: it also rules out keyboard selection and clickable links,
        // which the mouse flag says nothing about.
        EXPECT_EQ(heading->textInteractionFlags(), Qt::NoTextInteraction);
        EXPECT_TRUE(heading->font().bold() || heading->font().weight() >= QFont::DemiBold);
    }
    for (QLabel* body : list.bodyLabels()) {
        EXPECT_TRUE(isSelectable(body));
        EXPECT_TRUE(body->wordWrap());
        EXPECT_EQ(body->palette().color(QPalette::WindowText),
                  Palette::secondaryLabel(list.palette()));
    }
}

TEST(LegalClauseList, LicenceTextsAreMonospacedAndSmallOthersAreNot) {
    LegalClauseList list(LegalDocument::thirdParty);
    const auto& clauses = LegalDocument(LegalDocument::thirdParty).clauses();
    // Label i is compared with clause i below, which needs both lists to have the same length and
    // order.
    ASSERT_EQ(list.bodyLabels().size(), clauses.size());
    int monospaced = 0;
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        // QFontInfo describes the font the system really picked, not the one asked for, so a
        // requested monospaced family that was replaced by a proportional one fails here.
        const QFontInfo info(list.bodyLabels()[i]->font());
        SCOPED_TRACE(clauses[i].title.toStdString());
        if (clauses[i].monospaced) {
            ++monospaced;
            EXPECT_TRUE(info.fixedPitch());
            EXPECT_LT(list.bodyLabels()[i]->font().pointSizeF(), list.font().pointSizeF());
        } else {
            // Compares the whole font, so a changed family, size or weight in an ordinary clause
            // is noticed.
            EXPECT_EQ(list.bodyLabels()[i]->font(), list.font());
        }
    }
    // Without a lower bound the test would pass with no clause marked as monospaced, as the branch
    // above would then never run.
    EXPECT_GE(monospaced, 2);
}

TEST(LegalClauseList, TakesTheGivenWidthAndIsAsTallAsItsText) {
    LegalClauseList list(LegalDocument::terms);
    // The same text wraps into more lines at 300 than at 900, so the narrower column has to ask
    // for more height.
    const int narrow = list.heightForWidth(300);
    const int wide = list.heightForWidth(900);
    EXPECT_GT(narrow, wide);
    layOut(list, 472);
    // QRect::right() is x + width - 1, so a label that ends flush with the column's edge reports
    // 471.
    for (QLabel* body : list.bodyLabels())
        EXPECT_LE(body->geometry().right(), 472);
    // Nothing is cut off: the last body ends inside the column.
    EXPECT_LE(list.bodyLabels().back()->geometry().bottom(), list.height());
}

TEST(LegalDocView, SizesPerDocument) {
    struct Case {
        LegalDocument document;
        QSize minimum;
        QSize ideal;
    };
    // Terms and privacy share one size; the notices are 160 wider in both the minimum and the
    // ideal size, with the same heights.
    const Case cases[] = {
        {LegalDocument::terms, {480, 400}, {520, 560}},
        {LegalDocument::privacy, {480, 400}, {520, 560}},
        {LegalDocument::thirdParty, {640, 400}, {680, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.rawValue().toStdString());
        LegalDocView view(c.document);
        EXPECT_EQ(view.minimumSize(), c.minimum);
        // Read before the view is ever shown, so the constructor itself has to apply the ideal
        // size.
        EXPECT_EQ(view.size(), c.ideal);
        EXPECT_EQ(view.sizeHint(), c.ideal);
        // QWIDGETSIZE_MAX is Qt's default maximum and means that the window may grow without a
        // limit.
        EXPECT_EQ(view.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // Cannot be made smaller than the minimum.
        view.resize(100, 100);
        // Qt clamps a resize to the minimum size, so asking for 100 x 100 gives 480 x 400 for the
        // terms.
        EXPECT_EQ(view.size(), c.minimum);
        EXPECT_EQ(view.windowTitle(), c.document.title());
        EXPECT_EQ(view.titleLabel()->text(), c.document.title());
    }
}

TEST(LegalDocView, TitleAboveAScrollingColumnWithVisibleScrollBar) {
    LegalDocView view(LegalDocument::privacy);
    view.show();
    // Positions, the page width and the scroll range below are settled only once the layout has
    // run.
    QApplication::processEvents();
    EXPECT_GT(view.titleLabel()->font().pointSizeF(), view.font().pointSizeF());
    EXPECT_EQ(view.titleLabel()->pos(), QPoint(20, 20));
    EXPECT_LT(view.titleLabel()->geometry().bottom(), view.scrollArea()->geometry().top());
    EXPECT_EQ(view.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(view.scrollArea()->widgetResizable());
    // The column fills the page's width inside its 24-point margins.
    const QWidget* page = view.scrollArea()->widget();
    // The 48 is the left and the right margin together, 2 * 24; the next line pins the left one,
    // which fixes the right one too.
    EXPECT_EQ(view.clauseList()->width(), page->width() - 48);
    EXPECT_EQ(view.clauseList()->x(), 24);
    // The privacy policy is longer than the window: it scrolls.
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->maximum(), 0);
    renderLegalForReview(view, "doc-view-privacy");
    // The second view is only drawn for the optional picture; no expectation is made about it.
    LegalDocView notices(LegalDocument::thirdParty);
    notices.show();
    QApplication::processEvents();
    renderLegalForReview(notices, "doc-view-notices");
}

// Follows one registry through opening, reopening, minimizing and closing. The steps build on each
// other, so their order matters: the minimized window must come back as the same object, and the
// closed one must not.
TEST(LegalWindows, OneWindowPerDocumentBroughtForward) {
    LegalWindows windows;
    LegalDocView* terms = windows.open(LegalDocument::terms);
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(terms->isVisible());
    EXPECT_TRUE(terms->isWindow());
    EXPECT_GE(terms->width(), 480);
    EXPECT_GE(terms->height(), 400);

    // Another document opens its own window; asking again, from any opener,
    // brings the open one back instead of making another.
    LegalDocView* privacy = windows.open(LegalDocument::privacy);
    EXPECT_NE(privacy, terms);
    // Minimizing first makes the next call prove two things: that the existing view is returned,
    // and that it is brought out of its minimized state.
    terms->showMinimized();
    EXPECT_EQ(windows.open(LegalDocument::terms), terms);
    EXPECT_FALSE(terms->isMinimized());
    LegalSection section([&windows](LegalDocument d) { windows.open(d); });
    // click() runs the callback before it returns, so the registry can be checked on the next
    // line.
    section.termsButton()->click();
    // The list keeps the order in which the windows were first opened; asking for the terms again
    // neither adds an entry nor moves theirs.
    EXPECT_EQ(windows.openWindows(), (QList<LegalDocView*>{terms, privacy}));
    int termsWindows = 0;
    // Counts across the whole application instead of asking the registry, so a second terms window
    // that the registry does not list would still be found.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* view = qobject_cast<LegalDocView*>(widget);
        if (view && view->document() == LegalDocument::terms && view->isVisible())
            ++termsWindows;
    }
    EXPECT_EQ(termsWindows, 1);

    // A closed window is forgotten at once, before its deletion: asking again
    // makes a new one that stays.
    QPointer<LegalDocView> closed = terms;
    // From here on the old pointer must not be dereferenced: the view is gone once the deferred
    // deletion below is delivered. The QPointer turns null at that moment.
    terms->close();
    EXPECT_EQ(windows.window(LegalDocument::terms), nullptr);
    LegalDocView* reopened = windows.open(LegalDocument::terms);
    // Delivered after reopening on purpose of the check: the old view is destroyed while the new
    // one is already registered, and its destruction must not take the new entry with it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_EQ(windows.window(LegalDocument::terms), reopened);
    for (LegalDocView* view : windows.openWindows())
        view->close();
    // Delivers the remaining deletions here, so that no closed view lives on into the next test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows.openWindows().isEmpty());
}

TEST(LegalWindows, EveryWindowCarriesTheWindowCommands) {
    LegalWindows windows;
    LegalDocView* terms = windows.open(LegalDocument::terms);
    // Held by a smart pointer so that the test can destroy the action midway while the registry
    // still has it among its commands.
    auto close = std::make_unique<QAction>(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    int chosen = 0;
    QObject::connect(close.get(), &QAction::triggered, [&] { ++chosen; });
    // Set between two openings: the terms window has to receive the command afterwards, the
    // privacy window as it opens.
    windows.setWindowCommands({close.get()});
    LegalDocView* privacy = windows.open(LegalDocument::privacy);
    EXPECT_TRUE(terms->actions().contains(close.get())) << "a window open before";
    EXPECT_TRUE(privacy->actions().contains(close.get())) << "a window opened after";

    // Its key works in the document's window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(privacy));
    // Qt runs a window shortcut only in the active window, hence the wait above; without it the
    // key press could be lost.
    QTest::keyClick(privacy, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(chosen, 1);

    // Replaced commands leave the windows; a command that is gone is dropped.
    QAction other(QStringLiteral("Other"));
    windows.setWindowCommands({&other, close.get()});
    // Destroying an action removes it from the widgets that carry it. The registry must notice
    // too, because the window opened next would otherwise be handed a dangling pointer.
    close.reset();
    LegalDocView* notices = windows.open(LegalDocument::thirdParty);
    // Comparing whole lists shows both that the new command is present and that nothing else is
    // left over.
    EXPECT_EQ(notices->actions(), (QList<QAction*>{&other}));
    EXPECT_EQ(terms->actions(), (QList<QAction*>{&other}));
    for (LegalDocView* view : windows.openWindows())
        view->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Names match exactly, including case, and whatever matches no document falls back to the terms:
// "Privacy" with a capital gives the terms, not the privacy policy.
TEST(LegalWindows, RestoredWindowWithoutADocumentShowsTheTerms) {
    EXPECT_EQ(LegalWindows::documentFor("privacy"), LegalDocument::privacy);
    EXPECT_EQ(LegalWindows::documentFor("thirdParty"), LegalDocument::thirdParty);
    EXPECT_EQ(LegalWindows::documentFor(""), LegalDocument::terms);
    EXPECT_EQ(LegalWindows::documentFor("Privacy"), LegalDocument::terms);
}

TEST(LegalSection, TwoButtonsOpenTermsAndPrivacy) {
    QList<LegalDocument> opened;
    LegalSection section([&opened](LegalDocument d) { opened.append(d); });
    EXPECT_EQ(section.title(), "Legal");
    EXPECT_EQ(section.termsButton()->text(), "Terms of Use");
    EXPECT_EQ(section.privacyButton()->text(), "Privacy Policy");
    // The search goes through nested children as well, so an additional button anywhere in the
    // section would be counted.
    EXPECT_EQ(section.findChildren<QPushButton*>().size(), 2);
    section.show();
    QApplication::processEvents();
    EXPECT_LT(section.termsButton()->x(), section.privacyButton()->x());
    // Equal vertical centres together with the order of x mean that the buttons stand side by side
    // in one row.
    EXPECT_EQ(section.termsButton()->geometry().center().y(),
              section.privacyButton()->geometry().center().y());
    section.termsButton()->click();
    section.privacyButton()->click();
    // The list also fixes the number of calls: one per click, in click order.
    EXPECT_EQ(opened, (QList<LegalDocument>{LegalDocument::terms, LegalDocument::privacy}));
}

TEST(LegalClauseList, SecondaryTextFollowsAnotherAppearance) {
    LegalClauseList list(germanTerms());
    QPalette dark = list.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    // Qt sends the palette change while setPalette runs, and no events are processed afterwards,
    // so the list has to recolour its labels within that call.
    list.setPalette(dark);
    const QColor secondary = Palette::secondaryLabel(dark);
    EXPECT_EQ(list.noticeLabel()->palette().color(QPalette::WindowText), secondary);
    for (QLabel* body : list.bodyLabels())
        EXPECT_EQ(body->palette().color(QPalette::WindowText), secondary);
    // Headings keep the primary colour.
    EXPECT_EQ(list.headingLabels().front()->palette().color(QPalette::WindowText),
              QColor(240, 240, 240));
}
