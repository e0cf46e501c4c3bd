// The Live page over the application core: a scripted recognizer, a session
// clock the test moves, the fake translation backend (its translation is the
// text in upper case) and, where a briefing is drafted, the scriptable engine.
#include "../StringTableEntries.h"
#include "../app/AppCoreTestSupport.h"
#include "../kit/Screenshots.h"
#include "../translation/TranslationStateTestSupport.h"
#include "KRCore/Settings.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "KRUI/InsightViewModel.h"
#include "legal/ConsentView.h"
#include "legal/ConsentViewModel.h"
#include "live/LivePane.h"
#include "live/LivePaneRules.h"
#include "sections/SessionSectionsWidget.h"
#include "text/BriefingPanel.h"
#include "text/ParagraphColumn.h"
#include "text/ParagraphTextView.h"
#include "text/TranscriptSearchBar.h"
#include "text/TranscriptSearchModel.h"
#include "translation/LiveTranslationState.h"
#include "translation/SpokenLanguageTag.h"
#include "translation/TranslatedPanes.h"

#include <KRTranslation/TranslationSettings.h>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cmath>
#include <limits>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;
using translation::TranslationSettings;

namespace {

constexpr double interval = 5;

class LivePaneTest : public AppCoreFixture {
protected:
    // The pending session heard of the start, and what follows it is done.
    static bool readied(const AppCore& c) {
        return c.pendingSession().isRecording() && c.readyingForRecording().isValid() &&
               c.readyingForRecording().isFinished();
    }
    void SetUp() override {
        AppCoreFixture::SetUp();
        defaults->set(settings::retranslateInterval.key(), interval);
        defaults->set(settings::translationEnabled.key(), true);
        defaults->set(settings::consentAcknowledged.key(), true);
    }
    void TearDown() override {
        pane.reset();
        if (core && core->capture().state() != CaptureState::idle) {
            run(core->capture().stop());
            processEventsUntil([&] { return !core->capture().isWrappingUp(); });
        }
        pump(20);
        core.reset();
        CaptureFixture::TearDown();
    }

    AppCore& start(bool withModel) {
        AppCore::Options o = coreOptions(withModel);
        o.makeTranslationService = [this] { return system ? system->service : nullptr; };
        core = std::make_unique<AppCore>(o);
        core->wire();
        return *core;
    }

    LivePane::Inputs inputs() {
        LivePane::Inputs in;
        in.capture = &core->capture();
        in.insight = &core->insightLive();
        in.liveTx = core->liveTx();
        in.translation = &core->translation();
        in.permissions = &core->permissions();
        in.consent = &core->consent();
        in.engineCoordinator = &core->engineCoordinator();
        in.defaults = defaults;
        in.clock = clock;
        return in;
    }

    LivePane& showPane() {
        pane = std::make_unique<LivePane>(inputs());
        pane->resize(960, 720);
        pane->show();
        QApplication::setActiveWindow(pane.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(pane.get()));
        pump(10);
        // Every refresh pass, with the session clock's time and whether the
        // recording ran at that moment.
        QObject::connect(pane.get(), &LivePane::refreshPassStarted, [this] {
            passes.push_back(clock->seconds());
            passedWhileRunning.push_back(core->capture().state() == CaptureState::running);
        });
        return *pane;
    }

    // A finished recording as a relaunch puts it back: the page shows it
    // without a recording running.
    void restore(const QString& transcript, std::vector<double> starts = {0},
                 std::optional<QString> language = QStringLiteral("en")) {
        core->capture().restoreFinishedSession(transcript, std::move(starts), std::nullopt,
                                               Date{9000}, 60, std::move(language));
        pane->refreshNow();
    }

    void moveClock(double seconds) {
        advanceInSteps(*clock, std::chrono::nanoseconds(int64_t(seconds * 1e9)), 250ms);
    }

    std::optional<FakeService> system{std::in_place};
    std::unique_ptr<LivePane> pane;
    std::vector<double> passes;
    std::vector<bool> passedWhileRunning;
};

// 40 s of speech said by espeak-ng, repeated to two minutes.
class LivePaneImport : public LivePaneTest {
protected:
    static void SetUpTestSuite() {
        files = new QTemporaryDir();
        const QString raw = files->filePath(QStringLiteral("said.wav"));
        const char* words =
            "Good morning and welcome to the planning meeting. Today we review the results of the "
            "quarter and agree on the budget. Revenue grew by twelve percent. Costs stayed within "
            "the plan. We need four engineers before the summer. Please send your questions "
            "before Friday. Thank you all for your attention.";
        ASSERT_EQ(QProcess::execute(QStringLiteral("espeak-ng"),
                                    {QStringLiteral("-w"), raw, QString::fromLatin1(words)}),
                  0);
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("sox"),
                              {raw, speech(), QStringLiteral("repeat"), QStringLiteral("12"),
                               QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("120")}),
            0);
    }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }
    static QString speech() { return files->filePath(QStringLiteral("speech-120.wav")); }
    static QTemporaryDir* files;
};

QTemporaryDir* LivePaneImport::files = nullptr;

} // namespace

TEST(LivePaneRules, HoldsTheRefreshIntervalAtEveryRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double stored;
        double held;
    } cases[] = {
        {"zero would spin", 0, 3}, {"negative", -10, 3},         {"below the floor", 2.5, 3},
        {"usual", 10, 10},         {"odd but fine", 7.25, 7.25}, {"above the ceiling", 600, 60},
        {"not a number", nan, 10}, {"infinite", inf, 10},        {"minus infinity", -inf, 10},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(livepane::heldInterval(c.stored), c.held) << c.name;
}

TEST(LivePaneRules, ShowsTheBriefingsTranslationOnlyForAFinishedBriefing) {
    const QString text = QStringLiteral("Summary");
    EXPECT_TRUE(livepane::briefingSplitVisible(true, false, text));
    EXPECT_FALSE(livepane::briefingSplitVisible(false, false, text)) << "translation off";
    EXPECT_FALSE(livepane::briefingSplitVisible(true, true, text)) << "still drafting";
    EXPECT_FALSE(livepane::briefingSplitVisible(true, false, QString())) << "ended with nothing";
}

// The whole road: a two-minute file imported with translation on. Refresh
// passes come one interval apart and only while the import runs; after the
// stop the pending session holds the transcript's translation; Ctrl+F moves
// between the two search fields.
TEST_F(LivePaneImport, RefreshesOnlyWhileRunningAndStoresTheTranslationInThePendingSession) {
    AppCore& c = start(false);
    ASSERT_TRUE(c.translation().isActive());
    c.translation().setLastTarget(lang("fr"));
    LivePane& p = showPane();
    EXPECT_EQ(c.liveTx()->transcript().target(), lang("fr")) << "primed on appearance";
    EXPECT_EQ(c.liveTx()->insight().target(), lang("fr"));

    // A recognizer that needs half a second per second it hears, so the import
    // takes about a minute on the session clock.
    const auto hearing = soundHearing();
    std::atomic<double> largestStep = 0;
    transcriber->setHearing([this, hearing, &largestStep](const std::vector<float>& samples) {
        const double step = double(samples.size()) / 16000 * 0.5;
        if (step > largestStep)
            largestStep = step;
        clock->advance(std::chrono::nanoseconds(int64_t(step * 1e9)));
        return hearing(samples);
    });
    std::optional<double> startedAt, stoppedAt;
    onCapture(&c.capture(), &c.capture(), {CaptureViewModel::Field::state}, [&] {
        if (c.capture().state() == CaptureState::running && !startedAt)
            startedAt = clock->seconds();
        if (c.capture().state() == CaptureState::idle)
            stoppedAt = clock->seconds();
    });

    auto importing = c.capture().importAudioFile(speech());
    ASSERT_TRUE(processEventsUntil([&] { return importing.isReady(); }, 120000));
    ASSERT_TRUE(processEventsUntil([&] { return !c.capture().isWrappingUp(); }));
    ASSERT_TRUE(startedAt && stoppedAt);
    const double ran = *stoppedAt - *startedAt;
    EXPECT_GT(ran, 40) << "the import took its time on the session clock";
    EXPECT_FALSE(c.capture().transcript().isEmpty());

    ASSERT_GE(passes.size(), 4u) << "over " << ran << " s";
    // The session clock moves in the recognizer's steps, so a shot falls due
    // up to one step late; passes are never closer than one interval, and a
    // pass skipped while the previous one still translated leaves a gap of
    // two.
    const double late = largestStep + 0.01;
    EXPECT_GE(passes.front() - *startedAt, interval - 1e-6) << "a full interval after the start";
    for (size_t i = 0; i < passes.size(); ++i) {
        EXPECT_TRUE(passedWhileRunning[i]) << i;
        EXPECT_LE(passes[i], *stoppedAt) << i;
        if (i == 0)
            continue;
        const double gap = passes[i] - passes[i - 1];
        EXPECT_GE(gap, interval - 1e-6) << i;
        const double shots = std::floor(gap / interval);
        EXPECT_LE(gap, shots * (interval + late)) << i << ": " << gap;
    }

    // Stopped: no further pass, whatever time goes by.
    const size_t before = passes.size();
    EXPECT_FALSE(p.isRefreshLoopArmed());
    moveClock(4 * interval);
    EXPECT_EQ(passes.size(), before);

    // The pending session in the store holds the translation of the whole
    // transcript, as the fake system translation made it.
    LiveTranslationState* live = c.liveTx();
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }, 20000));
    ASSERT_TRUE(live->pendingSessionID());
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const auto stored = c.library().session(*live->pendingSessionID());
            return stored && stored->translatedTranscript == live->transcript().translatedText();
        },
        20000));
    const Session pending = *c.library().session(*live->pendingSessionID());
    EXPECT_TRUE(pending.isPending);
    ASSERT_TRUE(pending.translatedTranscript);
    EXPECT_EQ(pending.translatedTranscript->simplified(),
              pending.transcript.toUpper().simplified());
    EXPECT_EQ(pending.translationTarget, QStringLiteral("fr"));

    // Ctrl+F: the transcript field, then the briefing field, then back.
    p.sections()->transcriptColumn()->textView()->setFocus();
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(&p, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(p.sections()->transcriptSearchBar()->isFocused(), press != 2) << press;
        EXPECT_EQ(p.sections()->briefingSearchBar()->isFocused(), press == 2) << press;
    }
}

// A pause longer than the interval makes no pass; the first pass after
// resuming comes a full interval later. Stopping from the pause without a
// language model translates the whole transcript once more.
TEST_F(LivePaneTest, APauseSkipsPassesAndAStopWithoutAModelTranslatesTheWholeAgain) {
    AppCore& c = start(false);
    LivePane& p = showPane();
    LiveTranslationState* live = c.liveTx();
    run(c.capture().start());
    ASSERT_EQ(c.capture().state(), CaptureState::running);
    EXPECT_TRUE(p.isRefreshLoopArmed());
    // What follows the start readies the live state for the new recording first.
    ASSERT_TRUE(processEventsUntil([&] { return readied(c); }));
    const QString text = QStringLiteral("We reviewed the budget today.\n\nThen we planned.");
    live->transcript().setLiveSource(text, text.size(),
                                     TranscriptParagraphs::paragraphEnds(text, true));
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    const double startedAt = clock->seconds();

    moveClock(interval * 2 + 0.5);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_NEAR(passes[0] - startedAt, interval, 0.3);
    EXPECT_NEAR(passes[1] - passes[0], interval, 0.3);

    run(c.capture().pause());
    ASSERT_EQ(c.capture().state(), CaptureState::paused);
    EXPECT_FALSE(p.isRefreshLoopArmed());
    moveClock(interval * 6);
    EXPECT_EQ(passes.size(), 2u) << "no pass while paused";

    run(c.capture().resume());
    const double resumedAt = clock->seconds();
    moveClock(interval - 0.5);
    EXPECT_EQ(passes.size(), 2u) << "not before a full interval";
    moveClock(1);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_NEAR(passes[2] - resumedAt, interval, 0.3);

    // An interval changed in the settings applies from the next pause.
    c.translation().setRetranslateInterval(8);
    moveClock(interval + 0.5);
    ASSERT_EQ(passes.size(), 4u);
    moveClock(6);
    EXPECT_EQ(passes.size(), 4u);
    moveClock(1.5);
    ASSERT_EQ(passes.size(), 5u);
    EXPECT_NEAR(passes[4] - passes[3], 8, 0.3);

    // Stop from the pause: the whole text is translated again, once.
    run(c.capture().pause());
    ASSERT_TRUE(processEventsUntil([&] { return !live->transcript().isTranslating(); }));
    pump(20);
    const size_t calls = system->backend->calls().size();
    run(c.capture().stop());
    ASSERT_TRUE(processEventsUntil([&] { return !c.capture().isWrappingUp(); }));
    ASSERT_TRUE(processEventsUntil([&] { return system->backend->calls().size() > calls; }));
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    pump(50);
    ASSERT_EQ(system->backend->calls().size(), calls + 1);
    EXPECT_EQ(system->backend->calls().back().text, text);
    EXPECT_EQ(live->transcript().translatedText().simplified(), text.toUpper().simplified());
    EXPECT_FALSE(p.isRefreshLoopArmed());
}

TEST_F(LivePaneTest, WithALanguageModelTheStopLeavesTheTranslationToTheRefine) {
    AppCore& c = start(true);
    ASSERT_TRUE(c.engineCoordinator().engine());
    showPane();
    LiveTranslationState* live = c.liveTx();
    run(c.capture().start());
    ASSERT_TRUE(processEventsUntil([&] { return readied(c); }));
    const QString text = QStringLiteral("We reviewed the budget today.");
    live->transcript().setLiveSource(text, text.size(),
                                     TranscriptParagraphs::paragraphEnds(text, true));
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    const size_t calls = system->backend->calls().size();
    run(c.capture().stop());
    ASSERT_TRUE(processEventsUntil([&] { return !c.capture().isWrappingUp(); }));
    pump(50);
    EXPECT_EQ(system->backend->calls().size(), calls);
}

// An empty transcript when a pass falls due skips it and keeps the loop going.
TEST_F(LivePaneTest, AnEmptyTranscriptSkipsThePassAndKeepsTheLoop) {
    AppCore& c = start(false);
    LivePane& p = showPane();
    run(c.capture().start());
    ASSERT_TRUE(processEventsUntil([&] { return readied(c); }));
    moveClock(interval * 2 + 0.5);
    EXPECT_TRUE(passes.empty());
    EXPECT_TRUE(p.isRefreshLoopArmed());
    const QString text = QStringLiteral("Now there is something to say.");
    c.liveTx()->transcript().setLiveSource(text, text.size(), {});
    ASSERT_TRUE(processEventsUntil([&] { return c.liveTx()->transcript().isFullyTranslated(); }));
    moveClock(interval);
    EXPECT_EQ(passes.size(), 1u);
}

// With translation off the transcript model is still fed, but nothing is
// refreshed and nothing reaches the session; a computer that cannot translate
// behaves the same whatever the switch says.
TEST_F(LivePaneTest, WithTranslationOffTheModelIsFedButNothingIsRefreshed) {
    for (const bool supported : {true, false}) {
        SCOPED_TRACE(supported ? "switched off" : "cannot translate");
        if (supported) {
            defaults->set(settings::translationEnabled.key(), false);
        } else {
            defaults->set(settings::translationEnabled.key(), true);
            system.reset();
        }
        AppCore& c = start(false);
        ASSERT_FALSE(c.translation().isActive());
        LivePane& p = showPane();
        restore(QStringLiteral("Alpha one. Beta two."), {0}, QStringLiteral("de"));
        LiveTranslationState* live = c.liveTx();
        EXPECT_EQ(live->transcript().sourceText(), QStringLiteral("Alpha one. Beta two."));
        EXPECT_TRUE(live->sourceWasGrouped());

        EXPECT_FALSE(p.sections()->isTranslationActive());
        EXPECT_TRUE(p.sections()->transcriptColumn()->isVisible());
        EXPECT_FALSE(p.transcriptPanes()) << "no side-by-side panes while translation is off";
        EXPECT_TRUE(p.sections()->spokenTag()->isVisible()) << "the language shows in the heading";
        EXPECT_EQ(p.sections()->spokenTag()->code(), QStringLiteral("de"));

        run(c.capture().start());
        ASSERT_TRUE(processEventsUntil([&] { return readied(c); }));
        live->transcript().setLiveSource(QStringLiteral("Gamma."), 6, {});
        moveClock(interval * 3);
        EXPECT_TRUE(passes.empty());
        EXPECT_TRUE(live->transcript().translatedText().isEmpty());
        run(c.capture().stop());
        ASSERT_TRUE(processEventsUntil([&] { return !c.capture().isWrappingUp(); }));
        pane.reset();
        core.reset();
        passes.clear();
    }
}

// The spoken language sets the transcript's source only when it differs;
// a code no language matches means automatic detection. The briefing follows
// the transcript's languages, and a second showing keeps them.
TEST_F(LivePaneTest, LanguagesFollowTheSpeechAndArePrimedOncePerRecording) {
    AppCore& c = start(false);
    c.translation().setLastTarget(lang("de"));
    LivePane& p = showPane();
    LiveTranslationState* live = c.liveTx();
    translation::TranslationModel& transcript = live->transcript();
    EXPECT_EQ(transcript.target(), lang("de"));
    EXPECT_TRUE(live->didPrimeLanguages());

    restore(QStringLiteral("Hello there."), {0}, QStringLiteral("en"));
    EXPECT_EQ(transcript.source(), TranslationLanguage::matching(QStringLiteral("en")));
    EXPECT_EQ(live->insight().source(), transcript.source());

    // The same language again, in another spelling: nothing is reset.
    transcript.adoptTranslation(QStringLiteral("HALLO."), false, true);
    restore(QStringLiteral("Hello there."), {0}, QStringLiteral("EN"));
    EXPECT_EQ(transcript.translatedText(), QStringLiteral("HALLO."));

    // A code no language matches: automatic detection.
    restore(QStringLiteral("Hello there."), {0}, QStringLiteral("qx"));
    EXPECT_EQ(transcript.source(), TranslationLanguage::automatic());
    EXPECT_EQ(live->insight().source(), TranslationLanguage::automatic());

    // A target picked in the panes: the briefing model takes it at once.
    transcript.setTarget(lang("es"));
    EXPECT_EQ(live->insight().target(), lang("es"));

    // Shown again in the same recording: the last chosen target is not put back.
    c.translation().setLastTarget(lang("fr"));
    p.hide();
    p.show();
    pump(10);
    EXPECT_EQ(transcript.target(), lang("es"));
}

// The briefing's translation shows only once a draft has ended with text, and
// goes away while a new draft runs.
TEST_F(LivePaneTest, TheBriefingSplitAppearsOnlyAfterADraftEndsWithText) {
    QString reply = QStringLiteral("The budget grew by twelve percent.");
    engine->setResponder([&reply](const FakeInferenceEngine::Request&) {
        FakeInferenceEngine::Reply r;
        r.pieces.push_back({reply, 1});
        return r;
    });
    AppCore& c = start(true);
    LivePane& p = showPane();
    restore(QStringLiteral("We reviewed the budget. Revenue grew by twelve percent."));
    InsightViewModel& insight = c.insightLive();
    ASSERT_TRUE(insight.isAvailable());
    EXPECT_TRUE(p.sections()->isBriefingAvailable());
    EXPECT_FALSE(p.briefingSplitVisible());

    auto draft = [&] {
        p.briefingPanel()->setTypeSelection(RecordingType(RecordingType::meeting));
        p.briefingPanel()->generateButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return insight.isGenerating(); }));
        p.refreshNow();
        EXPECT_FALSE(p.briefingSplitVisible()) << "while drafting";
        EXPECT_FALSE(p.briefingPanes()->isVisible());
        while (insight.isGenerating()) {
            engine->advance();
            processEventsUntil([&] { return !insight.isGenerating(); }, 200);
        }
        p.refreshNow();
    };

    draft();
    ASSERT_FALSE(insight.output().isEmpty());
    EXPECT_TRUE(p.briefingSplitVisible());
    EXPECT_TRUE(p.sections()->isBriefingSplitVisible());
    EXPECT_TRUE(p.briefingPanes()->isVisible());
    EXPECT_TRUE(p.sections()->briefingDivider()->isVisible());
    EXPECT_EQ(c.liveTx()->insight().sourceText(), insight.output())
        << "the finished briefing is handed to its translation model once";

    // A new draft hides the split while it runs (checked inside draft()), and
    // its end with text brings it back with the new briefing.
    reply = QStringLiteral("Four engineers are needed before the summer.");
    draft();
    EXPECT_TRUE(insight.output().contains(reply));
    EXPECT_TRUE(p.briefingSplitVisible());
    EXPECT_EQ(c.liveTx()->insight().sourceText(), insight.output());
}

TEST_F(LivePaneTest, TheSpokenLanguageTagLeavesTheHeadingWhileTranslationIsActive) {
    AppCore& c = start(false);
    LivePane& p = showPane();
    // No language model in this build of the core: the briefing box says so.
    EXPECT_TRUE(p.sections()->noBriefingNotice()->isVisible());
    EXPECT_FALSE(p.briefingPanel()->isVisible());
    restore(QStringLiteral("Bonjour."), {0}, QStringLiteral("fr"));
    EXPECT_TRUE(p.sections()->isTranslationActive());
    EXPECT_FALSE(p.sections()->spokenTag()->isVisible());
    EXPECT_TRUE(p.transcriptPanes()->isVisible());
    EXPECT_EQ(p.transcriptPanes()->fields().spokenLanguage, QStringLiteral("fr"));

    c.translation().setEnabled(false);
    p.refreshNow();
    EXPECT_TRUE(p.sections()->spokenTag()->isVisible());
    EXPECT_TRUE(p.sections()->transcriptColumn()->isVisible());
    c.translation().setEnabled(true);
    p.refreshNow();
    EXPECT_FALSE(p.sections()->spokenTag()->isVisible());
}

// Each search runs over the texts its section shows: with two panes, an active
// match in the translation highlights only there.
TEST_F(LivePaneTest, AnActiveMatchInTheTranslationHighlightsOnlyThere) {
    AppCore& c = start(false);
    LivePane& p = showPane();
    restore(QStringLiteral("plan one.\n\nplan two."), {0, 5});
    LiveTranslationState* live = c.liveTx();
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    p.sections()->transcriptSearch()->setQuery(QStringLiteral("plan"));
    p.refreshNow();
    const QStringList texts =
        p.searchTexts(TranscriptParagraphs::formattedTranscript(c.capture().transcript(), true));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("PLAN TWO")));

    // Steps 0 and 1 are the original's two matches, 2 the translation's first.
    p.sections()->transcriptSearch()->setStep(2);
    p.refreshNow();
    const TranslatedPanes::Fields& f = p.transcriptPanes()->fields();
    EXPECT_EQ(f.originalHighlights.ranges.size(), 2u);
    EXPECT_FALSE(f.originalHighlights.activeIndex);
    EXPECT_EQ(f.translationHighlights.ranges.size(), 2u);
    EXPECT_EQ(f.translationHighlights.activeIndex, 0);
    EXPECT_TRUE(f.isSearching);
    EXPECT_EQ(p.sections()->transcriptSearchBar()->counter()->text(), QStringLiteral("3 of 4"));
}

TEST_F(LivePaneTest, TheErrorShowsUnderTheTranscriptUntilTheCaptureClearsIt) {
    AppCore& c = start(false);
    LivePane& p = showPane();
    CaptureViewModelTestAccess{c.capture()}.setLastError(QStringLiteral("The input went away."));
    p.refreshNow();
    EXPECT_TRUE(p.sections()->errorLabel()->isVisible());
    EXPECT_EQ(p.sections()->errorLabel()->text(), QStringLiteral("The input went away."));
    CaptureViewModelTestAccess{c.capture()}.clearLastError();
    p.refreshNow();
    EXPECT_FALSE(p.sections()->errorLabel()->isVisible());
}

TEST_F(LivePaneTest, TheLagShowsUnderTheTranscriptOnTheNextTurn) {
    using kr::session::TranscriptLag;
    AppCore& c = start(false);
    LivePane& p = showPane();
    QLabel* lag = p.sections()->lagLabel();
    EXPECT_FALSE(lag->isVisible());
    for (const TranscriptLag& shown :
         {TranscriptLag::behind(754), TranscriptLag::caughtUp(), TranscriptLag::finishing(3725),
          TranscriptLag::finishing(0)}) {
        CaptureViewModelTestAccess{c.capture()}.setTranscriptLag(shown);
        ASSERT_TRUE(processEventsUntil([&] { return lag->isVisible(); }));
        EXPECT_EQ(lag->text(), CaptureViewModel::lagText(shown));
        CaptureViewModelTestAccess{c.capture()}.setTranscriptLag(TranscriptLag::none());
        ASSERT_TRUE(processEventsUntil([&] { return !lag->isVisible(); }));
    }
    EXPECT_EQ(CaptureViewModel::lagText(TranscriptLag::behind(754)),
              "The transcript is 12:34 behind the recording.");
    EXPECT_EQ(CaptureViewModel::lagText(TranscriptLag::finishing(3725)),
              "Transcribing the rest of the recording: 1:02:05 of audio left.");
    EXPECT_FALSE(CaptureViewModel::lagText(TranscriptLag::none()));
}

// Redraws that change nothing the transcript is made of do not format it again.
TEST_F(LivePaneTest, TheTranscriptIsFormattedOncePerChange) {
    AppCore& c = start(false);
    LivePane& p = showPane();
    restore(QStringLiteral("One. Two. Three."));
    const int once = p.formatComputations();
    p.refreshNow();
    c.translation().setEnabled(false);
    p.refreshNow();
    p.sections()->transcriptSearch()->setQuery(QStringLiteral("two"));
    p.refreshNow();
    EXPECT_EQ(p.formatComputations(), once);
    restore(QStringLiteral("One. Two. Three. Four."));
    EXPECT_EQ(p.formatComputations(), once + 1);
}

// A start that is not a number still shows the paragraph's number, and does
// not make every redraw work the labels out again.
TEST_F(LivePaneTest, ANaNStartKeepsItsLabelsMemoized) {
    defaults->set(settings::translationEnabled.key(), false);
    start(false);
    LivePane& p = showPane();
    restore(QStringLiteral("One.\n\nTwo."), {0, std::numeric_limits<double>::quiet_NaN()});
    const int once = p.markerComputations();
    EXPECT_GE(once, 1);
    p.refreshNow();
    p.refreshNow();
    EXPECT_EQ(p.markerComputations(), once);
}

// The refine controls follow the gate: offered only while nothing records, a
// language model is there and there is text; start and stop reach the state.
TEST_F(LivePaneTest, TheRefineControlsFollowTheGateAndReachTheState) {
    engine->setResponder(refineReply);
    AppCore& c = start(true);
    LivePane& p = showPane();
    LiveTranslationState* live = c.liveTx();
    EXPECT_FALSE(p.refineControls().isAvailable) << "no text yet";
    restore(QStringLiteral("We reviewed the budget today."));
    ASSERT_TRUE(processEventsUntil([&] { return live->transcript().isFullyTranslated(); }));
    RefineControls controls = p.refineControls();
    EXPECT_TRUE(controls.isAvailable);
    EXPECT_FALSE(controls.isRunning);
    EXPECT_EQ(controls.progressUnit, RefineUnit::paragraphs);
    EXPECT_TRUE(controls.help.startsWith(QStringLiteral("Re-translate the whole transcript")));
    EXPECT_EQ(p.briefingRefineControls().progressUnit, RefineUnit::lines);
    EXPECT_FALSE(p.briefingRefineControls().isAvailable) << "no briefing to refine";

    controls.start();
    EXPECT_TRUE(live->hasFinalTranslationTask());
    EXPECT_TRUE(p.refineControls().isRunning);
    controls.stop();
    ASSERT_TRUE(processEventsUntil([&] { return !live->hasFinalTranslationTask(); }));
    EXPECT_FALSE(p.refineControls().isRunning);

    run(c.capture().start());
    EXPECT_FALSE(p.refineControls().isAvailable) << "while recording";
}

// The terms sheet ends only through its own buttons.
TEST_F(LivePaneTest, TheTermsSheetIgnoresEscapeAndEndsThroughItsOwnAction) {
    defaults->set(settings::consentAcknowledged.key(), false);
    AppCore& c = start(false);
    LivePane& p = showPane();
    QSignalSpy changed(&p, &LivePane::showConsentChanged);
    p.setShowConsent(true);
    ConsentView* sheet = p.consentSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_NE(sheet->windowModality(), Qt::NonModal);
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    pump(10);
    EXPECT_TRUE(p.showConsent());
    EXPECT_TRUE(sheet->isVisible());

    sheet->agreeButton()->click();
    pump(10);
    EXPECT_FALSE(p.showConsent());
    EXPECT_FALSE(p.consentSheet());
    EXPECT_TRUE(c.consent().didAcknowledge());
    ASSERT_GE(changed.count(), 2);
    EXPECT_FALSE(changed.last()[0].toBool());
}

// The page's own texts have an entry in every shipped language.
TEST(LivePaneTexts, EveryLanguageWordsThePagesTexts) {
    const QStringList keys = {
        QStringLiteral("Transcript"),
        QStringLiteral("Briefing"),
        QStringLiteral("No briefing model is bundled."),
        QStringLiteral("Re-translate the whole transcript with the on-device language model — "
                       "more accurate, and takes a few minutes"),
        QStringLiteral("Re-translate the briefing with the on-device language model — more "
                       "accurate with figures and formatting, and takes up to a minute"),
    };
    for (const char* language : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"})
        for (const QString& key : keys)
            EXPECT_TRUE(hasStringTableEntry(QString::fromLatin1(language), key))
                << language << ": " << key.toStdString();
}

// The page as a person sees it in its main states: idle, a transcript with a
// search and an error, translated side by side, and a briefing with its
// translation. The shots are kept in the folder KR_LIVE_SHOTS names.
TEST_F(LivePaneTest, RendersItsStates) {
    const kit::Screenshots shots("KR_LIVE_SHOTS");
    engine->setResponder([](const FakeInferenceEngine::Request&) {
        FakeInferenceEngine::Reply r;
        r.pieces.push_back({QStringLiteral("The team reviewed the quarter: revenue grew by "
                                           "twelve percent and costs stayed within the plan."),
                            1});
        return r;
    });
    defaults->set(settings::translationEnabled.key(), false);
    AppCore& c = start(true);
    c.translation().setLastTarget(lang("de"));
    LivePane& p = showPane();
    SessionSectionsWidget* sections = p.sections();
    std::vector<QImage> taken;
    auto shot = [&](const char* name) {
        p.refreshNow();
        pump(50);
        taken.push_back(shots.take(&p, QString::fromLatin1(name)));
        EXPECT_EQ(taken.back().size(), p.size()) << name;
        if (taken.size() > 1) {
            EXPECT_GT(kit::differingShare(taken[taken.size() - 2], taken.back()), 0.0)
                << name << " looks like the state before it";
        }
        return taken.back();
    };
    const auto drawn = [&](const QImage& image, const QWidget* w) {
        return w->isVisibleTo(&p) && kit::coloursIn(image, kit::areaOf(w, &p)) > 8;
    };
    const QImage idle = shot("live-idle.png");
    EXPECT_TRUE(drawn(idle, p.briefingPanel()->generateButton()));
    EXPECT_FALSE(sections->errorLabel()->isVisibleTo(&p));

    QString text;
    std::vector<double> starts;
    const QStringList said = {
        QStringLiteral("Good morning and welcome to the planning meeting. Today we review the "
                       "results of the quarter and agree on the budget."),
        QStringLiteral("Revenue grew by twelve percent compared with the previous quarter, "
                       "mostly thanks to new customers in retail. Costs stayed within the plan."),
        QStringLiteral("We need four engineers and two designers before the summer, and the "
                       "interviews should start next week."),
        QStringLiteral("Please send your questions before Friday so that we can prepare the "
                       "answers for the next meeting.")};
    for (int i = 0; i < said.size(); ++i) {
        text += (i ? QStringLiteral("\n\n") : QString()) + said[i];
        starts.push_back(i * 41.5);
    }
    restore(text, starts, QStringLiteral("en"));
    sections->transcriptSearch()->setQuery(QStringLiteral("quarter"));
    CaptureViewModelTestAccess{c.capture()}.setLastError(
        QStringLiteral("The microphone stopped delivering sound."));
    const QImage searched = shot("live-text-searched.png");
    EXPECT_TRUE(drawn(searched, sections->transcriptColumn()));
    EXPECT_TRUE(drawn(searched, sections->errorLabel()));
    EXPECT_TRUE(drawn(searched, sections->transcriptSearchBar()->counter()))
        << "the search counts its matches";
    CaptureViewModelTestAccess{c.capture()}.clearLastError();
    sections->transcriptSearch()->setQuery(QString());

    c.translation().setEnabled(true);
    ASSERT_TRUE(processEventsUntil([&] { return c.liveTx()->transcript().isFullyTranslated(); }));
    const QImage translated = shot("live-translation.png");
    ASSERT_NE(p.transcriptPanes(), nullptr);
    EXPECT_TRUE(drawn(translated, p.transcriptPanes())) << "the panes stand side by side";
    EXPECT_FALSE(sections->transcriptColumn()->isVisibleTo(&p));

    p.briefingPanel()->setTypeSelection(RecordingType(RecordingType::meeting));
    p.briefingPanel()->generateButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return c.insightLive().isGenerating(); }));
    while (c.insightLive().isGenerating()) {
        engine->advance();
        processEventsUntil([&] { return !c.insightLive().isGenerating(); }, 200);
    }
    ASSERT_TRUE(processEventsUntil([&] { return c.liveTx()->insight().isFullyTranslated(); }));
    const QImage split = shot("live-briefing-split.png");
    ASSERT_NE(p.briefingPanes(), nullptr);
    EXPECT_TRUE(drawn(split, p.briefingPanes())) << "the briefing shows with its translation";
    EXPECT_TRUE(sections->briefingDivider()->isVisibleTo(&p));
}
