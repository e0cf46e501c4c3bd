/*
 * Drives a real briefing panel over a view model whose inference engine is scripted and whose
 * clock is a tick counter. A test builds the fixture, sets a type or transcript, clicks the
 * panel's own buttons and advances the ticks, then compares what the widgets show with what the
 * model holds. Pieces go from the responder through the engine into the model and from there to
 * the widgets, so events have to be processed between a tick and a check. The scrolling tests load
 * a finished text straight into the model instead, and the last one then drafts on top of it.
 */
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRUI/InsightViewModel.h"
#include "text/BriefingPanel.h"
#include "text/BriefingText.h"
#include "text/SelectableTextView.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using Reply = FakeInferenceEngine::Reply;

namespace {

// A panel over a briefing model whose engine answers every request with the
// same pieces, one per tick of the fake clock.
struct Panel {
    // Order matters here: the model is built from the engine and the panel from a pointer to the
    // model. Destruction runs the other way, so the panel goes before the model it points to.
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    InsightViewModel insight{engine, 40000};
    BriefingPanel panel{&insight};

    // The default pieces open a bold run in the second piece and close it in the third, so there
    // is a moment when the text holds unfinished Markdown.
    explicit Panel(QStringList pieces = {"- first point\n", "- **second", " point**"}) {
        // The pieces are captured by value because the responder runs long after the constructor's
        // argument is gone.
        engine->setResponder([pieces](const FakeInferenceEngine::Request&) {
            Reply reply;
            for (int i = 0; i < pieces.size(); ++i)
                reply.pieces.push_back({pieces[i], 1 + i});
            return reply;
        });
        // One tick counts as 150 ms for the model, so tick 4 reads as 600 ms whatever the real
        // time. The raw engine pointer stays valid because the engine member outlives the model
        // that holds this closure.
        insight.setClock([e = engine.get()] {
            return std::chrono::steady_clock::time_point{} +
                   std::chrono::milliseconds(150 * e->now());
        });
        // Every type gets just the summary here, so a draft does not depend on the sections a type
        // has of its own.
        insight.setSectionsProvider(
            [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
        panel.resize(420, 360);
        panel.setTranscript(QStringLiteral("We met and decided things."));
        panel.show();
        // A fatal ASSERT returns from the function it is in and cannot be used in a constructor,
        // hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    // Gives up after 2000 ms without reporting it; a request that never came shows in the caller's
    // next checks.
    void untilRequest() {
        kr::test::processEventsUntil([&] { return engine->activeCount() > 0; }, 2000);
    }
    void tick() {
        engine->advance(1);
        kr::test::settle();
    }
    // Runs the fake clock until the draft has ended. A failing engine answers
    // from its own thread, so on a busy machine the end can arrive after the
    // clock has run out of pieces: keep waiting for it, in real time, too.
    bool finish() {
        // The state is checked before the clock moves, so a draft that has already ended costs no
        // tick. 400 rounds are 400 * 150 ms, one minute of the model's time.
        for (int i = 0; i < 400; ++i) {
            kr::test::settle();
            if (!insight.isGenerating())
                return true;
            engine->advance(1);
        }
        // The clock keeps moving inside the condition, so each poll is another tick. False means
        // that the draft was still running when the wait gave up.
        return kr::test::processEventsUntil([&] {
            engine->advance(1);
            return !insight.isGenerating();
        });
    }
    // Asks whether the widget would show if the panel did, so the answer depends on the panel's
    // own show and hide calls and not on the state of the window.
    bool shown(QWidget* w) const { return w->isVisibleTo(&panel); }
};

} // namespace

TEST(BriefingPanel, GenerateNeedsATranscriptAndAnUnblockedPane) {
    Panel p;
    EXPECT_TRUE(p.panel.generateButton()->isEnabled());
    p.panel.setTranscript(QString());
    // Choosing a type does not make up for the missing transcript, yet the picker still takes the
    // choice.
    p.panel.setTypeSelection(RecordingType::lecture);
    EXPECT_FALSE(p.panel.generateButton()->isEnabled());
    EXPECT_EQ(p.panel.typePicker()->currentText(), QStringLiteral("Lecture"));
    p.panel.setTranscript(QStringLiteral("text"));
    // The transcript is back at this point, so the block alone has to disable the button.
    p.panel.setBlocked(true);
    EXPECT_FALSE(p.panel.generateButton()->isEnabled());
    p.panel.setBlocked(false);
    EXPECT_TRUE(p.panel.generateButton()->isEnabled());

    // Nothing below the header while nothing was drafted.
    EXPECT_FALSE(p.shown(p.panel.outputBox()));
    EXPECT_FALSE(p.shown(p.panel.progressRow()));
    EXPECT_FALSE(p.shown(p.panel.notice()));
    EXPECT_FALSE(p.shown(p.panel.errorLabel()));
    EXPECT_FALSE(p.shown(p.panel.stopButton()));
    EXPECT_FALSE(p.shown(p.panel.copyButton()));
    const QStringList entries = [&] {
        QStringList out;
        for (int i = 0; i < p.panel.typePicker()->count(); ++i)
            out.append(p.panel.typePicker()->itemText(i));
        return out;
    }();
    // The order counts as well as the names: the streaming test picks index 2 and expects a
    // lecture.
    EXPECT_EQ(entries, (QStringList{"Auto", "Meeting", "Lecture", "Interview", "Other"}));
}

TEST(BriefingPanel, ShowsADraftAsItStreams) {
    Panel p;
    p.panel.setTypeSelection(RecordingType::meeting);
    p.panel.setBlocked(true);
    p.panel.setBlocked(false);
    // click() does nothing on a disabled button, so the assertion after it also proves that
    // blocking and unblocking left Generate enabled.
    p.panel.generateButton()->click();
    ASSERT_TRUE(p.insight.isGenerating());
    EXPECT_FALSE(p.panel.typePicker()->isEnabled());
    EXPECT_FALSE(p.panel.generateButton()->isEnabled());
    EXPECT_TRUE(p.shown(p.panel.stopButton()));
    EXPECT_FALSE(p.shown(p.panel.copyButton()));
    EXPECT_TRUE(p.shown(p.panel.outputBox()));
    EXPECT_TRUE(p.shown(p.panel.thinkingLabel()));
    EXPECT_EQ(p.panel.thinkingLabel()->text(), QStringLiteral("Thinking…"));
    // Whether there is progress text this early is up to the model, so the row is compared with
    // the model and not with a fixed answer.
    EXPECT_EQ(p.shown(p.panel.progressRow()), !p.insight.progress().isEmpty());

    // Copy shows with the first text and copies the Markdown streamed so far.
    p.untilRequest();
    p.tick();
    p.tick();
    ASSERT_FALSE(p.insight.output().isEmpty());
    EXPECT_TRUE(p.shown(p.panel.copyButton()));
    EXPECT_FALSE(p.shown(p.panel.thinkingLabel()));
    EXPECT_FALSE(p.shown(p.panel.badge())); // never while drafting
    p.panel.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), p.insight.output());
    // None of the scripted pieces contains a '#', so the heading mark must have been added on the
    // way into the output.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(u'#'));

    // An open bold run on the last line shows without its asterisks.
    p.tick();
    EXPECT_FALSE(p.panel.briefingText()->view()->shownString().contains(u'*'));

    ASSERT_TRUE(p.finish());
    EXPECT_FALSE(p.shown(p.panel.stopButton()));
    EXPECT_TRUE(p.panel.typePicker()->isEnabled());
    ASSERT_TRUE(p.shown(p.panel.badge()));
    EXPECT_EQ(p.panel.badge()->text(), QStringLiteral("Meeting"));
    // A new choice in the picker does not change the badge.
    p.panel.typePicker()->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    emit p.panel.typePicker()->activated(2);
    EXPECT_EQ(p.panel.typeSelection(), RecordingType(RecordingType::lecture));
    EXPECT_EQ(p.panel.badge()->text(), QStringLiteral("Meeting"));
}

TEST(BriefingPanel, StopCancelsTheDraft) {
    // Six pieces at one per tick leave the draft well short of its end when Stop is clicked after
    // a single tick.
    Panel p({"- a\n", "- b\n", "- c\n", "- d\n", "- e\n", "- f\n"});
    p.panel.generateButton()->click();
    p.untilRequest();
    p.tick();
    p.panel.stopButton()->click();
    ASSERT_TRUE(p.finish());
    EXPECT_FALSE(p.shown(p.panel.stopButton()));
}

TEST(BriefingPanel, WithoutOutputOnlyProgressAndErrorShow) {
    Panel p;
    // Replaces the fixture's responder before the first request, so the default pieces are not
    // used in this test.
    p.engine->setResponder([](const FakeInferenceEngine::Request&) {
        return Reply::failing(std::make_exception_ptr(std::runtime_error("engine failed")));
    });
    p.panel.setShowsOutput(false);
    p.panel.setTypeSelection(RecordingType::meeting);
    p.panel.generateButton()->click();
    EXPECT_FALSE(p.shown(p.panel.outputBox()));
    EXPECT_EQ(p.shown(p.panel.progressRow()), !p.insight.progress().isEmpty());
    ASSERT_TRUE(p.finish());
    // The error is optional; a fatal check here protects the dereference further down.
    ASSERT_TRUE(p.insight.error());
    EXPECT_TRUE(p.shown(p.panel.errorLabel()));
    EXPECT_EQ(p.panel.errorLabel()->text(), *p.insight.error());
    EXPECT_EQ(p.panel.errorLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(p.shown(p.panel.outputBox()));
    EXPECT_FALSE(p.shown(p.panel.notice()));
}

TEST(BriefingPanel, TellsWhenNoSectionProducedContent) {
    Panel p({"None"});
    // The only section of this draft is the action items one, and its whole reply is the word
    // None.
    p.insight.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::actionItems}; });
    p.panel.setTypeSelection(RecordingType::meeting);
    p.panel.generateButton()->click();
    ASSERT_TRUE(p.finish());
    ASSERT_TRUE(p.insight.producedNothing());
    EXPECT_TRUE(p.shown(p.panel.notice()));
    // Turning the output off hides the notice at once, with no new draft.
    p.panel.setShowsOutput(false);
    EXPECT_FALSE(p.shown(p.panel.notice()));
}

TEST(BriefingPanel, StepsThroughMatchesByScrollingTheOutput) {
    Panel p;
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(QStringLiteral("- point %1 about the plan").arg(i));
    // Puts a finished text into the model without asking the engine, so no ticks are needed.
    p.insight.show(QStringLiteral("## Plan\n\n") + lines.join(u'\n'), RecordingType::meeting);
    kr::test::settle();
    QScrollBar* bar = p.panel.outputArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Match positions must come from the text as shown, since Markdown marks in the source would
    // shift them.
    const QString shown = p.panel.briefingText()->view()->shownString();
    std::vector<TextRange> ranges;
    for (qsizetype at = shown.indexOf(QStringLiteral("plan")); at >= 0;
         at = shown.indexOf(QStringLiteral("plan"), at + 1))
        ranges.push_back({at, at + 4});
    // The search is case-sensitive, so the heading "Plan" does not count and each line gives one
    // match. Index 60 is therefore the line of point 60, far enough down to need scrolling.
    p.panel.setHighlights({ranges, 60});
    ASSERT_TRUE(p.panel.scrollTarget());
    const int target = *p.panel.scrollTarget();
    EXPECT_GT(target, 0);
    // The bar need not have arrived when the highlights are set, so its value is polled.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return bar->value() == target; }, 2000));
    // The active match sits in the middle of the box.
    QWidget* anchor = p.panel.briefingText()->anchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->objectName(), BriefingPanel::matchID());
    const int y = anchor->mapTo(p.panel.outputArea()->viewport(), QPoint()).y();
    EXPECT_NEAR(y, p.panel.outputArea()->viewport()->height() / 2, 2);

    // Clearing the active match leaves the scroll position alone.
    p.panel.setHighlights({ranges, std::nullopt});
    // Waits in real time so that a late scroll would still be caught.
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), target);
}

TEST(BriefingPanel, AStoredBriefingOpensAtItsTopAndOnlyADraftFollowsItsNewestLine) {
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(QStringLiteral("- point %1 about the plan\n").arg(i));
    // The same 80 lines serve twice: as the stored text below and as the engine's pieces, one line
    // per tick. Each ends in its own newline, so they are joined with nothing between them.
    Panel p(lines);
    p.insight.show(QStringLiteral("## Plan\n\n") + lines.join(QString()), RecordingType::meeting);
    kr::test::settle();
    QScrollBar* bar = p.panel.outputArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0) << "a briefing shown from the store opens at its top";

    // A panel made over a model that holds its text already opens at the top
    // too (the library makes one whenever another session is shown).
    BriefingPanel again(&p.insight);
    again.resize(420, 360);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    kr::test::settle();
    QScrollBar* againBar = again.outputArea()->verticalScrollBar();
    ASSERT_GT(againBar->maximum(), 0);
    EXPECT_EQ(againBar->value(), 0);

    // A briefing being written keeps to its newest line.
    p.panel.generateButton()->click();
    ASSERT_TRUE(p.insight.isGenerating());
    p.untilRequest();
    // Each poll also ticks the clock. Stopping just past 40 newlines, with 80 lines scripted,
    // leaves the draft still running for the scroll check.
    ASSERT_TRUE(kr::test::processEventsUntil(
        [&] {
            p.tick();
            return bar->maximum() > 0 && p.insight.output().count(u'\n') > 40;
        },
        10000));
    kr::test::settle();
    EXPECT_EQ(bar->value(), bar->maximum()) << "while drafting, the newest line shows";
    ASSERT_TRUE(p.finish());
}
