#include "FakeEngineDriving.h"
#include "KRUI/InsightViewModel.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using kr::test::launch;
using kr::test::timed;
using Reply = FakeInferenceEngine::Reply;

namespace {

const QString failedMessage =
    QStringLiteral("Couldn't draft the briefing. Choose Generate to try again.");

// A briefing model over a fake engine whose clock also drives the display
// interval: one tick is 50 ms, so a reply's text shows every second tick.
struct InsightFixture {
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    InsightViewModel model{engine, 40000};
    std::vector<QString> outputs;
    std::vector<QString> progress;
    std::vector<std::pair<QString, QString>> completions;

    explicit InsightFixture(bool withCoordinator = true) {
        if (withCoordinator)
            model.setCoordinator(&coordinator);
        model.setClock([e = engine.get()] {
            return std::chrono::steady_clock::time_point{} +
                   std::chrono::milliseconds(50 * e->now());
        });
        QObject::connect(&model, &InsightViewModel::outputChanged,
                         [this] { outputs.push_back(model.output()); });
        QObject::connect(&model, &InsightViewModel::progressChanged,
                         [this] { progress.push_back(model.progress()); });
        model.setOnComplete([this](const QString& kind, const QString& text) {
            completions.emplace_back(kind, text);
        });
    }

    std::shared_ptr<kr::test::Launched<void>> start(const QString& transcript,
                                                    std::optional<RecordingType> type,
                                                    std::optional<QString> spoken = "en") {
        return launch(model.generate(transcript, type, spoken));
    }

    // Lets all GUI-thread work settle, waiting for a request to reach the engine.
    void settle(const std::function<bool()>& done) { kr::test::settleEngine(*engine, done); }
    void tick() { kr::test::tickEngine(*engine); }
    bool driveUntil(const std::function<bool()>& done, int maxTicks = 400) {
        return kr::test::driveEngineUntil(*engine, done, maxTicks);
    }
    bool finish(const std::shared_ptr<kr::test::Launched<void>>& run) {
        return driveUntil([&] { return run->done; });
    }
};

const QString meetingTranscript =
    QStringLiteral("We reviewed the launch plan. Anna sends the report. The budget may slip.");

} // namespace

TEST(InsightViewModel, MeetingBriefingStreamsSectionsAndLeavesOutAnEmptyOne) {
    InsightFixture f;
    f.engine->script(Reply::text("Meeting."));
    f.engine->script(timed({{"The team reviewed", 0},
                            {" the launch plan.", 1},
                            {"\nThe team reviewed the launch plan.", 2}}));
    f.engine->script(timed({{"- Send the report", 2}, {"\n- Book the room", 3}}));
    f.engine->script(timed({{"None", 0}, {".", 1}}));
    f.engine->script(timed({{"- Budget may slip", 2}}));
    auto run = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(run));

    const QString expected =
        QStringLiteral("## Summary\n\nThe team reviewed the launch plan."
                       "\n\n## Action Items\n\n- Send the report\n- Book the room"
                       "\n\n## Risks\n\n- Budget may slip");
    EXPECT_EQ(f.model.output(), expected);
    EXPECT_EQ(f.progress,
              (std::vector<QString>{"Analyzing…", "Action Items: extracting…",
                                    "Decisions: extracting…", "Risks: extracting…", ""}));
    ASSERT_EQ(f.completions.size(), 1u);
    EXPECT_EQ(f.completions[0], std::make_pair(QStringLiteral("auto"), expected));

    // The summary heading shows before any text; nothing of the decisions ever shows.
    ASSERT_FALSE(f.outputs.empty());
    EXPECT_EQ(f.outputs.front(), "## Summary\n\n");
    for (const QString& o : f.outputs)
        EXPECT_FALSE(o.contains("Decisions")) << o.toStdString();
    // The action items appear heading and text together, no earlier than 0.1 s in.
    const auto firstActions =
        std::find_if(f.outputs.begin(), f.outputs.end(),
                     [](const QString& o) { return o.contains("Action Items"); });
    ASSERT_NE(firstActions, f.outputs.end());
    EXPECT_TRUE(firstActions->endsWith("## Action Items\n\n- Send the report"));

    EXPECT_EQ(f.model.detectedType(), RecordingType(RecordingType::meeting));
    EXPECT_FALSE(f.model.error());
    EXPECT_FALSE(f.model.producedNothing());
    EXPECT_FALSE(f.model.isGenerating());
    EXPECT_TRUE(f.model.progress().isEmpty());
    EXPECT_EQ(f.engine->requests().size(), 5u);
    EXPECT_EQ(f.engine->requests()[0].kind, FakeInferenceEngine::Kind::label);
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(InsightViewModel, FailuresSetTheMessageAndKeepWhatWasFinished) {
    InsightFixture f;
    f.engine->script(Reply::failing(std::make_exception_ptr(std::runtime_error("model missing"))));
    auto run = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(run));
    EXPECT_EQ(f.model.error(), failedMessage);
    EXPECT_TRUE(f.model.output().isEmpty());
    EXPECT_FALSE(f.model.detectedType());
    EXPECT_FALSE(f.model.producedNothing());
    EXPECT_TRUE(f.completions.empty());
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());

    // A later section failing leaves the earlier ones final.
    InsightFixture g;
    g.engine->script("A summary.");
    g.engine->script(Reply::failing(std::make_exception_ptr(std::runtime_error("decode failed")),
                                    {"- Half an ite"}));
    auto second = g.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(g.finish(second));
    EXPECT_EQ(g.model.error(), failedMessage);
    EXPECT_EQ(g.model.output(), "## Summary\n\nA summary.\n\n## Action Items\n\n- Half an ite");
    EXPECT_EQ(g.engine->requests().size(), 2u);
    EXPECT_FALSE(g.model.producedNothing());
    EXPECT_TRUE(g.completions.empty());
}

TEST(InsightViewModel, EveryStepAndTheFailureAreWordedInTheInterfaceLanguage) {
    using Step = BriefingDraft::Step;
    using Kind = BriefingDraft::Step::Kind;
    const struct {
        std::optional<Step> step;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {Step{Kind::analyzing}, "Analyzing…"},
        {Step{Kind::extracting, BriefingSection::decisions}, "Decisions: extracting…"},
        {Step{Kind::part, BriefingSection::actionItems, 2, 3}, "Action Items: part 2 of 3…"},
        {Step{Kind::combining, BriefingSection::summary, 0, 4}, "Summary: combining 4 parts…"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(InsightViewModel::progressText(tc.step), QString::fromUtf8(tc.text));
    }
    EXPECT_EQ(InsightViewModel::failureMessage(), failedMessage);
}

TEST(InsightViewModel, OnlyASuccessfulDraftIsHandedOn) {
    // Refused: no engine, an empty transcript.
    InsightViewModel noEngine(nullptr, 40000);
    EXPECT_FALSE(noEngine.isAvailable());
    int noEngineCompletions = 0;
    noEngine.setOnComplete([&](const QString&, const QString&) { ++noEngineCompletions; });
    EXPECT_TRUE(launch(noEngine.generate(meetingTranscript, std::nullopt, std::nullopt))->done);
    EXPECT_EQ(noEngineCompletions, 0);

    InsightFixture f;
    EXPECT_TRUE(f.model.isAvailable());
    EXPECT_TRUE(f.start(QString(), std::nullopt)->done);

    // Cancelled while the summary streams.
    f.engine->script(timed({{"Partial", 0}}, true));
    auto cancelled = f.start(meetingTranscript, RecordingType::meeting);
    f.settle([] { return false; });
    f.model.cancel();
    ASSERT_TRUE(f.finish(cancelled));

    // Nothing drafted: the model says so and hands nothing on.
    f.model.setSectionsProvider([](RecordingType) { return std::vector<BriefingSection>{}; });
    int producedNothingChanges = 0;
    QObject::connect(&f.model, &InsightViewModel::producedNothingChanged,
                     [&] { ++producedNothingChanges; });
    auto nothing = f.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(f.finish(nothing));
    EXPECT_TRUE(f.model.producedNothing());
    EXPECT_EQ(producedNothingChanges, 1);
    EXPECT_TRUE(f.completions.empty());

    // A stored briefing shown twice changes the output once, and clears the flag.
    f.outputs.clear();
    f.model.show("A stored briefing.", RecordingType::lecture);
    f.model.show("A stored briefing.", RecordingType::lecture);
    EXPECT_EQ(f.outputs, (std::vector<QString>{"A stored briefing."}));
    EXPECT_FALSE(f.model.producedNothing());
    EXPECT_EQ(f.model.detectedType(), RecordingType(RecordingType::lecture));
    EXPECT_TRUE(f.completions.empty());
}
