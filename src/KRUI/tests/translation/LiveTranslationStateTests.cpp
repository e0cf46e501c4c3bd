// The live translation state: the end-of-recording wait, adoption of what the
// pending session stores, and the final translation and briefing refine runs.
#include "KRDocuments/TranscriptParagraphs.h"
#include "KRInference/EngineCoordinator.h"
#include "TranslationStateTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using kr::test::lang;
using kr::test::launch;
using kr::test::ManualScheduler;
using kr::test::ScriptedPending;
using translation::TranslationModel;

namespace {

// 46 characters in all. The first sentence with the space after it takes 23, so a commit length of
// 23 splits the text between the sentences, and 100 covers the whole of it.
const QString liveSpoken = QStringLiteral("Good morning everyone. The meeting starts now.");

// Answers the model's pending text the way a driver would, n passes at most.
int answer(TranslationModel& model, int passes = 1000) {
    // Each round fetches the next pending chunk, opens a pass and applies the uppercase text with
    // that pass's token. It stops when the model has no chunk left. The limit keeps a model that
    // offers chunks forever from hanging the test, and a limit of 1 translates a single chunk.
    int done = 0;
    while (done < passes) {
        const auto chunk = model.pendingChunk();
        if (!chunk)
            break;
        const int token = model.beginTranslating();
        model.applyTranslation(*chunk, chunk->toUpper(), token);
        ++done;
    }
    return done;
}

Session stored(const QUuid& id) {
    // Designated initializers must follow the order in which Session declares its fields. No
    // translation source is set, which goes with a model on automatic detection. The transcript is
    // marked refined and the "auto" briefing is not, so a mix-up of the two flags would show.
    return Session{.id = id,
                   .date = Date{10},
                   .title = QStringLiteral("T"),
                   .transcript = liveSpoken,
                   .isPending = true,
                   .briefings = {{QStringLiteral("auto"), QStringLiteral("- point")}},
                   .translationTarget = QStringLiteral("de"),
                   .translatedTranscript = QStringLiteral("GUTEN MORGEN."),
                   .translatedBriefings = {{QStringLiteral("auto"), QStringLiteral("- PUNKT")},
                                           {QStringLiteral("manual"), QStringLiteral("- ANDERS")}},
                   .translatedTranscriptRefined = true,
                   .translatedBriefingsRefined = {{QStringLiteral("auto"), false}},
                   .spokenLanguage = QStringLiteral("en")};
}

} // namespace

TEST(LiveTranslationWait, EndsAsTheTranslationAndThePassesSay) {
    // Not a real count, since pauses can't be negative. A row with this value expects more pauses
    // than the stillness limit instead of an exact number.
    constexpr int slowGrowth = -1;
    // Infinity is the limit that isn't finite. Its row expects false after no pause at all, not an
    // endless wait.
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        // A poll stands for 0.05 seconds: the row that runs to its limit of 60 seconds expects
        // 1200 pauses. A limit of 0.04 seconds is therefore less than one poll and gives none.
        double maxSeconds;
        // Brings the model into its state before the wait.
        std::function<void(TranslationModel&)> before;
        // Runs before each poll after the first.
        std::function<void(TranslationModel&)> eachPoll;
        bool stopAfterFirstPoll;
        bool result;
        // Pauses, not polls. A wait that gives up at its 12th poll has paused 11 times, once
        // between each poll and the next.
        int naps;
        // Whether the wait released the uncommitted rest of the text for translation, seen as a
        // change of the model's revision.
        bool flushed;
    } cases[] = {
        {"fully translated: true at once, without a flush or a pause",
         60,
         [](TranslationModel& m) {
             // Replaces the half-committed text that the loop below sets. With all of it committed
             // and answered, the wait has nothing to flush, so the revision must stay the same.
             m.setLiveSource(liveSpoken, TranslationModel::unlimited, {});
             answer(m);
         },
         {},
         false,
         true,
         0,
         false},
        {"a limit below one poll: the state right after the flush",
         0.04,
         {},
         {},
         false,
         false,
         0,
         true},
        {"a negative limit makes no poll", -1, {}, {}, false, false, 0, true},
        {"a limit that is not a number makes no poll", infinity, {}, {}, false, false, 0, true},
        {"still, with no pass running: false at the 12th still poll",
         60,
         {},
         {},
         false,
         false,
         11,
         true},
        {"a pass that stays running keeps the wait to its limit",
         60,
         [](TranslationModel& m) { m.beginTranslating(); },
         {},
         false,
         false,
         1200,
         true},
        {"a translation that grows more slowly than the stillness limit ends true", 60,
         [](TranslationModel& m) {
             // Five paragraphs with a commit length of 0, so none of them can be translated until
             // the wait flushes the text. The paragraph ends let the model hand them out one at a
             // time.
             QStringList paragraphs;
             for (int i = 1; i <= 5; ++i)
                 paragraphs << QStringLiteral("Paragraph %1 has words.").arg(i);
             const QString text = paragraphs.join(QStringLiteral("\n\n"));
             m.setLiveSource(text, 0, TranscriptParagraphs::paragraphEnds(text, true));
         },
         [](TranslationModel& m) {
             // One paragraph every eighth poll: never 12 still polls in a row.
             static int polls = 0;
             // The counter is static because the lambda captures nothing and must remember its
             // calls. Calls 8, 16, 24, 32 and 40 translate one paragraph each, so at most 7 calls
             // in a row bring no growth, and the text is complete at the 40th.
             if (++polls % 8 == 0)
                 answer(m, 1);
         },
         false, true, slowGrowth, true},
        {"a stopped wait ends false at the next poll",
         60,
         [](TranslationModel& m) { m.beginTranslating(); },
         {},
         true,
         false,
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTranslationState live(nullptr, nullptr);
        // Replaces real pauses, so that the row with 1200 of them takes no minute to run. It has
        // to be in place before the wait starts.
        ManualScheduler pauses;
        live.setScheduler(pauses.scheduler());
        TranslationModel& model = live.transcript();
        // Two sentences; only the first is committed, so the second waits for
        // the flush.
        model.setLiveSource(liveSpoken, 23, {});
        if (c.before)
            c.before(model);
        // Read after the row's own preparation, which may change the revision too; the comparison
        // at the end must not count that.
        const int revision = model.revision();

        std::stop_source stop;
        // Launching runs the wait through the flush and the first poll up to its first pause. The
        // stop request below therefore comes after one poll, and the row that uses it expects
        // exactly one pause.
        auto wait = launch(live.completeSystemTranslation(c.maxSeconds, stop.get_token()));
        if (c.stopAfterFirstPoll)
            stop.request_stop();
        // Resumes the wait pause by pause until none is left. The callback runs before each
        // resumption, so a row can change the model between two polls.
        pauses.runAll([&] {
            if (c.eachPoll)
                c.eachPoll(model);
        });
        // Has to be an ASSERT: a wait that hasn't ended has no value to read in the next line.
        ASSERT_TRUE(wait->done);
        EXPECT_EQ(*wait->value, c.result);
        if (c.naps == slowGrowth)
            EXPECT_GT(pauses.naps, LiveTranslationState::stillPolls);
        else
            EXPECT_EQ(pauses.naps, c.naps);
        EXPECT_EQ(model.revision() != revision, c.flushed);
    }
}

TEST(LiveTranslationState, StartingANewRecordingForgetsTheLastOne) {
    LiveTranslationState live(nullptr, nullptr);
    ScriptedPending sink;
    sink.hold(stored(QUuid::createUuid()));
    live.setPendingSession(&sink.pending());
    // From here to the insight text, the test sets the state that a new recording has to forget,
    // so that the checks below don't pass on defaults.
    live.setSourceWasGrouped(true);
    live.primeLanguages(lang("de"));
    live.transcript().setLiveSource(liveSpoken, 100, {});
    answer(live.transcript());
    live.insight().setSourceText(QStringLiteral("- point"));

    // Attached after the pending session was set, so the count starts at zero for what follows.
    QSignalSpy pending(&live, &LiveTranslationState::pendingSessionIDChanged);
    // Clears the texts, the grouping and the priming mark, but leaves the pending session's
    // identifier. That one goes when the pending session itself reports the start, and the signal
    // fires then, once.
    live.startNewRecording();
    EXPECT_TRUE(live.pendingSessionID()) << "the recording session tells the pending session";
    EXPECT_EQ(pending.count(), 0);
    // The pending session's identifier is the one the live state names.
    sink.pending().recordingStarted();
    EXPECT_FALSE(live.pendingSessionID());
    EXPECT_EQ(pending.count(), 1);
    EXPECT_FALSE(live.sourceWasGrouped());
    EXPECT_FALSE(live.didPrimeLanguages());
    EXPECT_TRUE(live.transcript().sourceText().isEmpty());
    EXPECT_TRUE(live.transcript().translatedText().isEmpty());
    EXPECT_TRUE(live.insight().sourceText().isEmpty());
    // The languages stay as they were until the next priming.
    EXPECT_EQ(live.transcript().target(), lang("de"));

    // Priming happens once per recording.
    live.primeLanguages(lang("fr"));
    // The second priming must have no effect: both models keep "fr" from the first call until
    // another recording starts.
    live.primeLanguages(lang("es"));
    EXPECT_EQ(live.transcript().target(), lang("fr"));
    EXPECT_EQ(live.insight().target(), lang("fr"));
}

TEST(LiveTranslationState, AdoptsWhatThePendingSessionStoresOnlyWhenNothingStandsInTheWay) {
    const QUuid id = QUuid::createUuid();
    const struct {
        const char* name;
        // A row can change the live state, the stored session or the recording flag. The function
        // runs before the session is handed to the sink, so its changes are in what the live state
        // reads.
        std::function<void(LiveTranslationState&, Session&, bool& recording)> arrange;
        bool adopted;
    } cases[] = {
        {"nothing in the way", {}, true},
        {"the recording still runs", [](auto&, auto&, bool& recording) { recording = true; },
         false},
        {"the transcript is being refined",
         [](LiveTranslationState& l, auto&, auto&) { l.transcript().beginRefining(2); }, false},
        {"the briefing is being refined",
         [](LiveTranslationState& l, auto&, auto&) { l.insight().beginRefining(2); }, false},
        {"no stored session", [](auto&, Session& s, auto&) { s.isPending = false; }, false},
        {"no stored target", [](auto&, Session& s, auto&) { s.translationTarget.reset(); }, false},
        {"a stored source of another language than the model's automatic one",
         [](auto&, Session& s, auto&) { s.translationSource = QStringLiteral("de"); }, false},
        {"a stored empty source matches automatic detection",
         [](auto&, Session& s, auto&) { s.translationSource = QString(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTranslationState live(nullptr, nullptr);
        // The two models get source texts but no translation, so any translated text found later
        // must have been adopted.
        live.transcript().setLiveSource(liveSpoken, 100, {});
        live.insight().setSourceText(QStringLiteral("- point"));
        ScriptedPending sink;
        Session record = stored(id);
        bool recording = false;
        if (c.arrange)
            c.arrange(live, record, recording);
        // The flag isPending serves as the row's marker here: once cleared, the sink gets no
        // session at all instead of one marked as not pending.
        if (!record.isPending)
            sink.hold(std::nullopt);
        else if (recording)
            sink.record(record);
        else
            sink.hold(record);
        live.setPendingSession(&sink.pending());
        live.adoptStoredTranslations();
        if (c.adopted) {
            EXPECT_EQ(live.transcript().target(), lang("de"));
            EXPECT_EQ(live.insight().target(), lang("de"));
            EXPECT_EQ(live.transcript().translatedText(), QStringLiteral("GUTEN MORGEN."));
            EXPECT_TRUE(live.transcript().isRefined());
            // The stored text comes as one string without a link to the paragraphs of the source,
            // so it must not count as aligned.
            EXPECT_FALSE(live.transcript().isParagraphAligned());
            // Only the briefing kind "auto" is ever adopted.
            EXPECT_EQ(live.insight().translatedText(), QStringLiteral("- PUNKT"));
            // The stored flag for "auto" is false although the transcript's is true, so each model
            // has to take its own.
            EXPECT_FALSE(live.insight().isRefined());
        } else {
            EXPECT_TRUE(live.transcript().translatedText().isEmpty());
            EXPECT_TRUE(live.insight().translatedText().isEmpty());
        }
    }

    // Without a pending session nothing is read at all.
    LiveTranslationState alone(nullptr, nullptr);
    // No pending session was ever set, so the call has to cope with a missing one and leave the
    // models empty.
    alone.adoptStoredTranslations();
    EXPECT_TRUE(alone.transcript().translatedText().isEmpty());
}

namespace {

// A live state over a scripted engine whose replies wait for the test.
struct RefineFixture {
    // The coordinator below is built from this engine, so the engine has to be declared first.
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    LiveTranslationState live{nullptr, nullptr};
    std::shared_ptr<ScriptedPending> sink = std::make_shared<ScriptedPending>();

    explicit RefineFixture(bool held = false) {
        // Tick 1 holds a reply until the test advances the engine; tick 0 lets a run end by event
        // processing alone.
        engine->setResponder([held](const FakeInferenceEngine::Request& r) {
            auto reply = kr::test::refineReply(r);
            for (auto& piece : reply.pieces)
                piece.atTick = held ? 1 : 0;
            return reply;
        });
        Session record = stored(QUuid::createUuid());
        // The stored translations are removed, so the uppercase drafts made below are the sole
        // translations at the start, and a test can tell a draft from a refined text by its case.
        record.translatedTranscript.reset();
        record.translatedBriefings.clear();
        sink->hold(record);
        live.setPendingSession(&sink->pending());
        live.transcript().setLiveSource(liveSpoken, 100, {});
        // Drafts the whole text before any refine run. This is the text that has to survive when a
        // run fails.
        answer(live.transcript());
        live.insight().setSourceText(QStringLiteral("- First point\n- Second point"));
        answer(live.insight());
    }
    void settle() {
        kr::test::processEventsUntil([] { return false; }, 30);
    }
};

} // namespace

TEST(LiveTranslationState, FinalTranslationRefinesTheTranscriptAndHandsItToThePendingSession) {
    RefineFixture f;
    // Attached before the start, since the change to refining is signalled as part of the run and
    // would be missed later.
    QSignalSpy refining(&f.live, &LiveTranslationState::refiningChanged);
    f.live.startFinalTranslation(&f.coordinator);
    EXPECT_TRUE(f.live.isRefiningTranscript());
    EXPECT_FALSE(f.live.isRefiningBriefing());
    EXPECT_EQ(f.coordinator.refinesInFlight(), 1);
    // Waits for the slot to empty, not just for the text to change, because the hand-over and the
    // unloading checked below belong to the same run.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return !f.live.hasFinalTranslationTask(); }));
    EXPECT_FALSE(f.live.isRefining());
    // At least one signal for the start and one for the end. More are allowed, so the test doesn't
    // fix how often the state reports.
    EXPECT_GE(refining.count(), 2);
    EXPECT_EQ(f.live.transcript().translatedText(),
              QStringLiteral("~good morning everyone. the meeting starts now."));
    EXPECT_TRUE(f.live.transcript().isRefined());
    // Comparing with a list of one text checks two things: the hand-over took place once, and it
    // carried what the model shows.
    EXPECT_EQ(f.sink->transcripts, QStringList{f.live.transcript().translatedText()});
    // The final translation leaves the engine unloaded when it is done, and a single run must do
    // that once.
    EXPECT_EQ(f.engine->unloadCount(), 1);

    // The final translation left the briefing alone, so its refine run is started by a call of its
    // own and has its own slot.
    f.live.startBriefingRefine(&f.coordinator);
    EXPECT_TRUE(f.live.isRefiningBriefing());
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return !f.live.hasBriefingRefineTask(); }));
    EXPECT_TRUE(f.live.insight().isRefined());
    EXPECT_EQ(f.sink->briefings, QStringList{f.live.insight().translatedText()});
    EXPECT_TRUE(f.live.insight().translatedText().startsWith(QStringLiteral("- ~")));
}

TEST(LiveTranslationState, AFailedRefineHandsNothingOn) {
    RefineFixture f;
    // Replaces the fixture's responder before any run starts, so both runs meet the error.
    f.engine->setResponder([](const FakeInferenceEngine::Request&) {
        return FakeInferenceEngine::Reply::failing(
            std::make_exception_ptr(std::runtime_error("no model")));
    });
    f.live.startFinalTranslation(&f.coordinator);
    f.live.startBriefingRefine(&f.coordinator);
    // A failed run must clear its slot as well. If it didn't, the state would go on reporting a
    // run and this wait would time out.
    ASSERT_TRUE(kr::test::processEventsUntil(
        [&] { return !f.live.hasFinalTranslationTask() && !f.live.hasBriefingRefineTask(); }));
    EXPECT_TRUE(f.sink->transcripts.isEmpty());
    EXPECT_TRUE(f.sink->briefings.isEmpty());
    // The draft stays, so no error covers it.
    EXPECT_FALSE(f.live.transcript().isRefining());
    EXPECT_FALSE(f.live.transcript().isRefined());
    // Uppercase without a tilde is the draft from the fixture, so the failure neither cleared nor
    // replaced it.
    EXPECT_EQ(f.live.transcript().translatedText(),
              QStringLiteral("GOOD MORNING EVERYONE. THE MEETING STARTS NOW."));
    // The failure must also give the coordinator back, or later runs would find it occupied.
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(LiveTranslationState, ASecondFinalTranslationReplacesTheFirstWhichLeavesItsSlotAlone) {
    RefineFixture f(true);
    f.live.startFinalTranslation(&f.coordinator);
    // The first run holds the engine, its reply waiting for the next tick.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.engine->activeCount() == 1; }));
    f.live.startFinalTranslation(&f.coordinator);
    // The replaced run still counts until it ends, so there are two in flight although the state
    // has one slot.
    EXPECT_EQ(f.coordinator.refinesInFlight(), 2);
    // The first notices its stop and ends; the second keeps the slot.
    f.engine->advance();
    // Shows that the first run is over before the slot is checked; checked earlier, the slot would
    // be full in any case.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.coordinator.refinesInFlight() == 1; }));
    EXPECT_TRUE(f.live.hasFinalTranslationTask());
    // The first run's reply was released by the same tick, yet a stopped run must not hand its
    // text on.
    EXPECT_TRUE(f.sink->transcripts.isEmpty());
    // The second runs to its end and clears its own slot.
    ASSERT_TRUE(kr::test::processEventsUntil([&] {
        // Advances on each round because the second run's request may reach the engine only after
        // the first has left it.
        f.engine->advance();
        return !f.live.hasFinalTranslationTask();
    }));
    EXPECT_EQ(f.coordinator.refinesInFlight(), 0);
    // Two starts but one hand-over, which comes from the run that kept the slot.
    EXPECT_EQ(f.sink->transcripts.size(), 1);
    EXPECT_TRUE(f.live.transcript().isRefined());
}

TEST(LiveTranslationState, CancellingStopsBothRunsAndWaitsForTheirEnd) {
    {
        // Nothing running: it returns at once.
        RefineFixture f;
        auto cancel = launch(f.live.cancelFinalTranslation());
        // Checked without processing events in between: a cancel with nothing to stop must not
        // suspend.
        EXPECT_TRUE(cancel->done);
        auto briefing = launch(f.live.cancelBriefingRefine());
        EXPECT_TRUE(briefing->done);
    }
    RefineFixture f(true);
    f.live.startFinalTranslation(&f.coordinator);
    f.live.startBriefingRefine(&f.coordinator);
    // One run is at the engine while the other waits, so the cancel has to deal with both stages.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.engine->activeCount() == 1; }));
    // One call is enough for both kinds: cancelling the final translation also stops the briefing
    // run, as the checks on its slot below show.
    auto cancel = launch(f.live.cancelFinalTranslation());
    ASSERT_TRUE(kr::test::processEventsUntil([&] {
        f.engine->advance();
        return cancel->done;
    }));
    EXPECT_FALSE(f.live.hasFinalTranslationTask());
    EXPECT_FALSE(f.live.hasBriefingRefineTask());
    EXPECT_FALSE(f.live.isRefining());
    // No separate wait for the briefing run: by the time the cancel is done, both must have left
    // the coordinator.
    EXPECT_EQ(f.coordinator.refinesInFlight(), 0);
    EXPECT_TRUE(f.sink->transcripts.isEmpty());
    EXPECT_TRUE(f.sink->briefings.isEmpty());
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(LiveTranslationState, RunsOfAStateThatIsGoneEndWithoutEffect) {
    // Engine, coordinator and pending session are declared outside the inner block, so they
    // outlive the live state and can show what its run does afterwards.
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(kr::test::refineReply);
    EngineCoordinator coordinator(engine);
    auto sink = std::make_shared<ScriptedPending>();
    sink->hold(stored(QUuid::createUuid()));
    {
        LiveTranslationState live(nullptr, nullptr);
        live.setPendingSession(&sink->pending());
        live.transcript().setLiveSource(liveSpoken, 100, {});
        // The block ends right after the start, so the live state is destroyed while its run is
        // still in flight. The run must not touch it from then on.
        live.startFinalTranslation(&coordinator);
    }
    // The run still has to come to an end by itself and be counted out, or the coordinator would
    // stay occupied for whoever uses it next.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return coordinator.refinesInFlight() == 0; }));
    // The pending session still exists and could take a text, so an empty list means that the run
    // handed nothing over once its state was gone.
    EXPECT_TRUE(sink->transcripts.isEmpty());
    EXPECT_FALSE(coordinator.busy());
}
