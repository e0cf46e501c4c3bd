// The translated panes on screen with the fake translation backend: original
// and translation side by side, the draft badge, a refine run to its end, and
// the briefing layout.
#include "../library/LibraryTestSupport.h"
#include "KRCore/Messages.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/DisplayNames.h"
#include "TranslationStateTestSupport.h"
#include "kit/Palette.h"
#include "text/BriefingText.h"
#include "text/ParagraphColumn.h"
#include "text/ParagraphTextView.h"
#include "translation/CapsuleLabel.h"
#include "translation/LanguagePicker.h"
#include "translation/LibraryTranslationState.h"
#include "translation/RefineControlView.h"
#include "translation/SpokenLanguageTag.h"
#include "translation/TranslatedPanes.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using kr::test::lang;
using translation::TranslationModel;

namespace {

// Three paragraphs parted by blank lines, the separator paragraphCount() splits on, so both
// columns are expected to count 3. The opening words tell which stage wrote a translation: "GOOD
// MORNING" comes from the fake system translation, "~good morning" from refineReply.
const QString panesSpoken = QStringLiteral(
    "Good morning everyone. Welcome to the weekly meeting.\n\nFirst we review the budget. Then "
    "we plan the launch.\n\nThank you all for coming.");

// A stored session shown by the library state, with its transcript in the
// rows layout and the refine control wired to the state.
struct PanesFixture {
    // The order of the members matters, because they are initialised from top to bottom: the
    // coordinator takes the engine, and the state takes the service and the settings. The panes
    // come last and so are destroyed first, while the transcript model they were given a pointer
    // to still exists.
    test::FakeService system;
    std::unique_ptr<translation::TranslationSettings> settings = test::activeSettings();
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    LibraryTranslationState state{system.service, settings.get()};
    std::unique_ptr<TranslatedPanes> panes;

    // The session is shown before the panes are made, so they start on a model that already has
    // its source and its target. The system translation is not awaited here; a test that needs it
    // waits for isFullyTranslated().
    PanesFixture() {
        // The refine answers one numbered part per tick, so its progress shows.
        engine->setResponder([](const FakeInferenceEngine::Request& r) {
            auto reply = test::refineReply(r);
            return reply;
        });
        Session s = test::record(QUuid::createUuid(), 10, QStringLiteral("Weekly"), panesSpoken);
        // One start for each paragraph of panesSpoken. apply() gives the panes the same three
        // numbers, so the two lists and the text have to change together.
        s.paragraphStarts = {0, 12.5, 61};
        s.spokenLanguage = QStringLiteral("en");
        state.show(s, lang("de"));
        panes = std::make_unique<TranslatedPanes>(&state.transcript(), false);
        panes->resize(900, 360);
        apply();
        // apply() hands the panes a copy of the running flag, so it has to run again whenever that
        // flag changes; otherwise the control would keep the button of the earlier state. It also
        // dereferences panes, which is why the connection comes after they are made.
        QObject::connect(&state, &LibraryTranslationState::refiningChanged, [this] { apply(); });
        panes->show();
    }
    void apply() {
        // Starts from the fields already applied, so whatever a test has added, such as a
        // callback, survives the next change of the refining state.
        TranslatedPanes::Fields f = panes->fields();
        f.showLanguagePickers = true;
        f.paragraphStarts = {0, 12.5, 61};
        f.spokenLanguage = QStringLiteral("en");
        f.emptyPlaceholder = QStringLiteral("Nothing was said yet.");
        RefineControls refine;
        refine.isRunning = state.isRefiningTranscript();
        // The opposite of isRunning, so the control is offered either a start or a stop, never
        // both.
        refine.isAvailable = !refine.isRunning;
        refine.help = QStringLiteral("Refine the translation with the local model");
        refine.progressUnit = RefineUnit::paragraphs;
        refine.start = [this] { state.startTranscriptRefine(&coordinator); };
        refine.stop = [this] { kr::test::launch(state.cancelTranscriptRefine()); };
        f.refine = refine;
        panes->apply(f);
    }
};

// The panes' texts follow their model on the next turn of the event loop.
void settle() {
    // Handles what is already queued and then returns. It does not wait for work that finishes
    // later; for that the tests use processEventsUntil with a condition.
    QCoreApplication::processEvents();
}

int paragraphCount(const QString& text) {
    // Splitting an empty string still gives one empty part, so without this check an empty column
    // would count as one paragraph.
    return text.isEmpty() ? 0 : static_cast<int>(text.split(QStringLiteral("\n\n")).size());
}

} // namespace

// Takes one set of panes through a German draft, its refined version and a French draft. Each
// stage first waits for the state to finish and then gives the event loop a turn, because the
// panes follow their model one turn later.
TEST(TranslatedPanes, OriginalAndDraftSideBySideThenARefineToTheEnd) {
    PanesFixture f;
    TranslatedPanes& panes = *f.panes;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.state.transcript().isFullyTranslated(); }));
    QCoreApplication::processEvents();

    // Original and translation side by side, the same height, aligned at the top.
    EXPECT_EQ(panes.originalTitle()->text(), KestrelRoom::tr("Original"));
    EXPECT_EQ(panes.translationTitle()->text(), KestrelRoom::tr("Translation"));
    // A widget's geometry is relative to its parent, so these comparisons count on both columns
    // having the same one.
    const QRect left = panes.originalColumn()->geometry();
    const QRect right = panes.translationColumn()->geometry();
    // QRect::right() is the last column of pixels inside the rectangle, so a strict comparison
    // already means that the two columns share no pixel.
    EXPECT_LT(left.right(), right.left());
    EXPECT_EQ(left.top(), right.top());
    EXPECT_EQ(left.height(), right.height());
    EXPECT_NEAR(left.width(), right.width(), 2);
    EXPECT_LT(panes.originalTitle()->geometry().left(),
              panes.translationTitle()->geometry().left());

    // Three paragraphs facing three, the draft badge, the spoken language, the
    // picker on the target.
    EXPECT_EQ(paragraphCount(panes.originalColumn()->appliedText()), 3);
    EXPECT_EQ(paragraphCount(panes.translationColumn()->appliedText()), 3);
    EXPECT_TRUE(panes.translationColumn()->appliedText().startsWith(u"GOOD MORNING"));
    EXPECT_TRUE(panes.badge()->isVisible());
    EXPECT_EQ(panes.badge()->text(), KestrelRoom::tr("Draft"));
    EXPECT_EQ(panes.badge()->ink(), Palette::draftYellow(panes.palette()));
    EXPECT_TRUE(panes.spokenTag()->isVisible());
    EXPECT_TRUE(panes.languagePicker()->isVisible());
    // The picker and the plain name of the target stand in for each other: with
    // showLanguagePickers set the name is hidden. The status test below leaves that field alone
    // and expects the name instead.
    EXPECT_FALSE(panes.targetName()->isVisible());
    EXPECT_EQ(panes.languagePicker()->language(), lang("de"));
    EXPECT_FALSE(panes.statusView()->isVisible());
    EXPECT_TRUE(panes.refineControl()->refineButton()->isVisible());
    EXPECT_FALSE(panes.refineControl()->stopButton()->isVisible());

    // Refine: the percentage climbs to 100 % and the badge turns to "Refined",
    // without the columns being laid out anew for each step of progress.
    QStringList percents;
    // Reads the label at each signal and skips it while hidden, so the list holds what could be
    // read on screen and not the counts in the model.
    QObject::connect(&f.state.transcript(), &TranslationModel::refineProgressChanged, [&] {
        if (panes.refineControl()->percentLabel()->isVisible())
            percents << panes.refineControl()->percentLabel()->text();
    });
    // Taken before the click, so that the whole refine can be measured: exactly one more
    // computation is allowed, however many steps of progress were reported in between.
    const int computations = panes.columnComputations();
    QTest::mouseClick(panes.refineControl()->refineButton(), Qt::LeftButton);
    // No events are processed between the click and this check, so the buttons must swap within
    // the click itself: start runs the state's refine, refiningChanged fires, and apply() passes
    // on the new isRunning.
    EXPECT_TRUE(panes.refineControl()->stopButton()->isVisible());
    EXPECT_FALSE(panes.refineControl()->refineButton()->isVisible());
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.state.isRefining(); }));
    settle();
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), percentInInterface(100));
    EXPECT_EQ(panes.columnComputations(), computations + 1);
    EXPECT_EQ(panes.badge()->text(), KestrelRoom::tr("Refined"));
    EXPECT_EQ(panes.badge()->ink(), Palette::refinedGreen(panes.palette()));
    EXPECT_EQ(paragraphCount(panes.translationColumn()->appliedText()), 3);
    EXPECT_TRUE(panes.translationColumn()->appliedText().startsWith(u"~good morning"));
    EXPECT_TRUE(panes.refineControl()->refineButton()->isVisible());

    // Picking another target translates into it and tells the host.
    std::optional<TranslationLanguage> told;
    // apply() takes a complete set of fields. Starting from the current ones keeps the refine
    // control and the pickers, and only the callback is added.
    TranslatedPanes::Fields fields = panes.fields();
    fields.onTargetPicked = [&](const TranslationLanguage& l) { told = l; };
    panes.apply(fields);
    const int french = panes.languagePicker()->findData(QStringLiteral("fr"));
    panes.languagePicker()->setCurrentIndex(french);
    // A combo box emits activated only when the user chooses an entry, not when setCurrentIndex()
    // is called from code, so the test emits it to stand for the user's choice.
    emit panes.languagePicker()->activated(french);
    // The model has its new target at once, before any event is processed; the picker is compared
    // only after settle().
    EXPECT_EQ(f.state.transcript().target(), lang("fr"));
    settle();
    EXPECT_EQ(panes.languagePicker()->language(), lang("fr"));
    EXPECT_EQ(told, lang("fr"));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.state.transcript().isFullyTranslated(); }));
    settle();
    // The new target begins again with a system translation, so the "Refined" of the German text
    // must not stay on the badge.
    EXPECT_EQ(panes.badge()->text(), KestrelRoom::tr("Draft"));

    // Empty when the variable is not set, and then no picture is written. The checks above do not
    // depend on it.
    const QString folder = qEnvironmentVariable("KR_TRANSLATION_SHOTS");
    if (!folder.isEmpty())
        panes.grab().save(folder + "/translated-panes.png");
}

TEST(TranslatedPanes, AClickOnAParagraphPicksItInBothColumns) {
    PanesFixture f;
    TranslatedPanes& panes = *f.panes;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.state.transcript().isFullyTranslated(); }));
    QCoreApplication::processEvents();
    ParagraphTextView* view = panes.translationColumn()->textView();
    const auto clickParagraph = [&](int row) {
        QTextCursor c(view->document());
        // Two characters into the paragraph, so the click falls inside its text and not on the
        // boundary with the one before.
        c.setPosition(static_cast<int>(view->paragraphRanges()[static_cast<size_t>(row)].lower) +
                      2);
        // cursorRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(c).center());
    };
    clickParagraph(1);
    ASSERT_TRUE(panes.pick());
    EXPECT_EQ(*panes.pick(), (ParagraphPick{1, 1, 1}));
    clickParagraph(1);
    // A second click on the same paragraph must still give a different value: {1, 1, 1} becomes
    // {1, 1, 2}, where only the last number moves.
    EXPECT_EQ(*panes.pick(), (ParagraphPick{1, 1, 2}));
    EXPECT_EQ(panes.originalColumn()->textView()->pickedRow(), 1);
}

// No service or state stands behind this model. The test makes every change by hand, so each
// status stays until the next call and can be checked without a race.
TEST(TranslatedPanes, StatusOverTheEmptyTranslationAndTheHiddenRefine) {
    TranslationModel model(lang("en"), lang("ja"), false);
    TranslatedPanes panes(&model, false);
    panes.resize(700, 300);
    TranslatedPanes::Fields fields;
    fields.emptyPlaceholder = QStringLiteral("Nothing was said yet.");
    panes.apply(fields);
    panes.show();
    EXPECT_TRUE(panes.statusView()->isVisible());
    EXPECT_EQ(panes.statusLabel()->text(), u"Nothing was said yet.");
    EXPECT_FALSE(panes.badge()->isVisible());
    EXPECT_FALSE(panes.refineControl()->isVisible());
    EXPECT_FALSE(panes.spokenTag()->isVisible());
    EXPECT_TRUE(panes.targetName()->isVisible());
    EXPECT_EQ(panes.targetName()->text(), name(lang("ja")));

    model.setSourceText(QStringLiteral("Hello there."));
    // The source alone would not bring up the text: a source still waiting for its turn has no
    // status, so the translation must also have begun.
    model.beginTranslating();
    settle();
    EXPECT_EQ(panes.statusLabel()->text(), KestrelRoom::tr("Translating…"));
    model.fail(QStringLiteral("The pair can't be translated."), std::nullopt);
    settle();
    EXPECT_TRUE(panes.statusView()->isVisible());
    EXPECT_EQ(panes.statusLabel()->text(), u"The pair can't be translated.");
    // A status never covers the column's scroll bar lane.
    EXPECT_LE(panes.statusView()->geometry().right(), panes.translationColumn()->width() - 4);

    // A refine that may not start now and is not running shows no button at all.
    RefineControls refine;
    refine.isAvailable = false;
    fields.refine = refine;
    panes.apply(fields);
    EXPECT_FALSE(panes.refineControl()->isVisible());
    // Running with no count known yet: the indeterminate readout.
    refine.isRunning = true;
    fields.refine = refine;
    panes.apply(fields);
    // A total of 0 allows no percentage, so the busy caption has to take the place of the percent
    // label.
    model.beginRefining(0);
    settle();
    EXPECT_TRUE(panes.refineControl()->busyCaption()->isVisible());
    EXPECT_FALSE(panes.refineControl()->percentLabel()->isVisible());
    // A pass with a known total replaces the caption with a number. The progress report carries
    // the token this call returned, and 1 of 3 is 33.3, shown as 33; the tooltip keeps the exact
    // counts.
    const int token = model.beginRefining(3);
    model.reportRefineProgress(1, token);
    settle();
    EXPECT_EQ(panes.refineControl()->percentLabel()->text(), percentInInterface(33));
    EXPECT_EQ(panes.refineControl()->percentLabel()->toolTip(),
              refinedText(RefineUnit::paragraphs, 1, 3));

    // The badge needs a translation, whatever the refined flag says.
    model.adoptTranslation(QString(), true, false);
    settle();
    EXPECT_FALSE(panes.badge()->isVisible());
}

TEST(TranslatedPanes, TheBriefingLayoutShowsBothRenderedTexts) {
    TranslationModel model(lang("en"), lang("es"), false);
    TranslatedPanes panes(&model, true);
    panes.resize(800, 300);
    TranslatedPanes::Fields fields;
    fields.emptyPlaceholder = QStringLiteral("No briefing yet.");
    panes.apply(fields);
    panes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes));
    // In this layout the column and the picker do not exist at all, so the pointers themselves are
    // tested; asking them for isVisible() would dereference null.
    EXPECT_FALSE(panes.originalColumn());
    EXPECT_FALSE(panes.languagePicker());
    EXPECT_TRUE(panes.originalPlaceholder()->isVisible());
    EXPECT_TRUE(panes.translatedPlaceholder()->isVisible());
    EXPECT_EQ(panes.targetName()->text(), name(lang("es")));

    model.setSourceText(QStringLiteral("## Summary\n- **Budget** approved"));
    settle();
    EXPECT_FALSE(panes.originalPlaceholder()->isVisible());
    // The translated side drops its placeholder as soon as there is a source, although nothing has
    // been translated yet.
    EXPECT_FALSE(panes.translatedPlaceholder()->isVisible());
    EXPECT_EQ(panes.originalBriefing()->text(), model.sourceText());
    const int token = model.beginTranslating();
    // The result is handed over with the source it was made from and the token of its pass, both
    // still current here, so the model takes it.
    model.applyTranslation(model.sourceText(),
                           QStringLiteral("## Resumen\n- **Presupuesto** aprobado"), token);
    settle();
    EXPECT_EQ(panes.translatedBriefing()->text(), model.translatedText());
    EXPECT_TRUE(panes.badge()->isVisible());
    EXPECT_EQ(panes.badge()->text(), KestrelRoom::tr("Draft"));
    // Both positions are mapped into the panes, so the comparison holds even if the two texts have
    // different parents.
    EXPECT_LT(panes.originalBriefing()->mapTo(&panes, QPoint()).x(),
              panes.translatedBriefing()->mapTo(&panes, QPoint()).x());

    const QString folder = qEnvironmentVariable("KR_TRANSLATION_SHOTS");
    // The badge keeps its whole word once the layout has settled.
    settle();
    EXPECT_GE(panes.badge()->width(), panes.badge()->sizeHint().width());
    if (!folder.isEmpty())
        panes.grab().save(folder + "/translated-briefing.png");
}
