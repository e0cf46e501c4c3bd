#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRCore/TextServices.h"
#include "KRInference/TranscriptBriefer.h"
#include "KRUI/InsightViewModel.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using kr::test::launch;
using kr::test::processEventsUntil;
using Reply = FakeInferenceEngine::Reply;

namespace {

const QString failedMessage =
    QStringLiteral("Couldn't draft the briefing. Choose Generate to try again.");

Reply timed(std::initializer_list<std::pair<const char*, int>> pieces, bool endless = false) {
    Reply r;
    for (const auto& [text, tick] : pieces)
        r.pieces.push_back({QString::fromUtf8(text), tick});
    r.endless = endless;
    return r;
}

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
    void settle(const std::function<bool()>& done) {
        processEventsUntil([&] { return done() || engine->activeCount() > 0; });
        kr::test::settle();
    }
    void tick() {
        engine->advance(1);
        kr::test::settle();
    }
    bool driveUntil(const std::function<bool()>& done, int maxTicks = 400) {
        for (int i = 0; i < maxTicks; ++i) {
            settle(done);
            if (done())
                return true;
            engine->advance(1);
        }
        return done();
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

TEST(InsightViewModel, AReplyStartingNoStaysHiddenUntilItCanNoLongerBeNone) {
    InsightFixture f;
    f.model.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::actionItems}; });
    f.engine->script(timed({{"No", 0}, {" action", 3}, {" items were agreed.", 4}}));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(f.finish(run));

    // The check at 0.1 s sees only "No", which could still become "None".
    EXPECT_EQ(f.outputs, (std::vector<QString>{"## Action Items\n\nNo action",
                                               "## Action Items\n\nNo action items were agreed."}));
    EXPECT_EQ(f.completions.size(), 1u);
}

TEST(InsightViewModel, EmptySectionsVanishAndTheFirstShownHeadingStartsTheText) {
    const struct {
        const char* decisions;
        const char* output;
    } cases[] = {
        {"None", "## Risks\n\n- A risk"},
        {"None.", "## Risks\n\n- A risk"},
        {"- none", "## Risks\n\n- A risk"},
        {"* None", "## Risks\n\n- A risk"},
        {"\"None\"", "## Risks\n\n- A risk"},
        {"Nothing was decided.", "## Decisions\n\nNothing was decided.\n\n## Risks\n\n- A risk"},
        {"None of the options were chosen.",
         "## Decisions\n\nNone of the options were chosen.\n\n## Risks\n\n- A risk"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.decisions);
        InsightFixture f;
        f.model.setSectionsProvider([](RecordingType) {
            return std::vector<BriefingSection>{BriefingSection::decisions, BriefingSection::risks};
        });
        f.engine->script(QString::fromUtf8(tc.decisions));
        f.engine->script("- A risk");
        auto run = f.start(meetingTranscript, RecordingType::meeting);
        ASSERT_TRUE(f.finish(run));
        EXPECT_EQ(f.model.output(), QString::fromUtf8(tc.output));
    }
}

TEST(InsightViewModel, EmptyTests) {
    const struct {
        const char* text;
        bool empty;
        bool mayStillBeEmpty;
    } cases[] = {
        {"", true, true},          {"  \n", true, true},        {"None", true, true},
        {"NONE.", true, true},     {"- none", true, true},      {"• None", true, true},
        {"'None'", true, true},    {"\"None.\"\n", true, true}, {"n", false, true},
        {"No", false, true},       {"- non", false, true},      {"None of them", false, false},
        {"Nothing", false, false}, {"No action", false, false}, {"Nonetheless", false, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(InsightViewModel::isEmptySection(QString::fromUtf8(tc.text)), tc.empty);
        EXPECT_EQ(InsightViewModel::mayStillBeEmpty(QString::fromUtf8(tc.text)),
                  tc.mayStillBeEmpty);
    }
}

namespace {
// Two chunks of transcript at a 50-character limit.
const QString firstSentence = QStringLiteral("Alpha beta gamma delta epsilon zeta eta theta.");
const QString secondSentence = QStringLiteral("Iota kappa lambda mu nu xi omicron pi rho sigma.");

struct Sent {
    FakeInferenceEngine::Kind kind;
    QString system;
    QString user;
    friend bool operator==(const Sent&, const Sent&) = default;
};

void PrintTo(const Sent& s, std::ostream* os) {
    *os << static_cast<int>(s.kind) << " | " << s.system.left(40).toStdString() << " | "
        << s.user.left(60).toStdString();
}
} // namespace

TEST(InsightViewModel, SeveralChunksAreDraftedChunkByChunkThenMerged) {
    InsightFixture f;
    InsightViewModel model(f.engine, 50);
    model.setCoordinator(&f.coordinator);
    std::vector<QString> progress;
    QObject::connect(&model, &InsightViewModel::progressChanged,
                     [&] { progress.push_back(model.progress()); });
    f.engine->setResponder(
        [](const FakeInferenceEngine::Request&) { return Reply::text("- point"); });
    const QString transcript = firstSentence + u' ' + secondSentence;
    auto run = launch(model.generate(transcript, RecordingType::meeting, "en"));
    ASSERT_TRUE(f.finish(run));

    using K = FakeInferenceEngine::Kind;
    using S = BriefingSection;
    const auto language = TranscriptBriefer::outputLanguage(QStringLiteral("en"), transcript);
    const QStringList chunks{firstSentence, secondSentence};
    const QStringList parts{"- point", "- point"};
    std::vector<Sent> expected;
    for (const QString& c : chunks)
        expected.push_back({K::generate, BriefingSection(S::summary).systemPrompt(),
                            TranscriptBriefer::userPrompt(S::summary, c, language)});
    expected.push_back({K::generate, BriefingSection(S::summary).systemPrompt(),
                        TranscriptBriefer::combinePrompt(S::summary, parts, language)});
    for (const QString& c : chunks)
        for (S s : {S::actionItems, S::decisions, S::risks})
            expected.push_back({K::generateWithContext, TranscriptBriefer::systemPrompt(),
                                TranscriptBriefer::userPrompt(s, c, language)});
    for (S s : {S::actionItems, S::decisions, S::risks})
        expected.push_back({K::generate, BriefingSection(s).systemPrompt(),
                            TranscriptBriefer::combinePrompt(s, parts, language)});
    std::vector<Sent> sent;
    for (const auto& r : f.engine->requests())
        sent.push_back({r.kind, r.system, r.user});
    EXPECT_EQ(sent, expected);

    EXPECT_EQ(progress,
              (std::vector<QString>{
                  "Summary: part 1 of 2…", "Summary: part 2 of 2…", "Action Items: part 1 of 2…",
                  "Decisions: part 1 of 2…", "Risks: part 1 of 2…", "Action Items: part 2 of 2…",
                  "Decisions: part 2 of 2…", "Risks: part 2 of 2…", "Action Items: extracting…",
                  "Decisions: extracting…", "Risks: extracting…", ""}));
    EXPECT_TRUE(model.output().startsWith("## Summary\n\n- point\n\n## Action Items"));
    EXPECT_EQ(f.engine->unloadCount(), 1);
}

TEST(InsightViewModel, AJapaneseTranscriptIsCutToTheModelsContextWindow) {
    // 20,000 Japanese characters fit one chunk by characters, but at about a
    // token each they would overflow a 4,096-token window many times over.
    QString transcript;
    for (int n = 1; kr::text::graphemeCount(transcript) < 20000; ++n)
        transcript += QStringLiteral("第%1文では予算と計画について話しました。").arg(n);
    const InferenceEngine::ContextWindow window{4096, 512};
    InsightFixture f;
    f.engine->setContextWindow(window);
    InsightViewModel model(f.engine, 40000);
    model.setCoordinator(&f.coordinator);
    f.engine->setResponder(
        [](const FakeInferenceEngine::Request&) { return Reply::text("- point"); });
    auto run = launch(model.generate(transcript, RecordingType::meeting, "ja"));
    ASSERT_TRUE(f.finish(run));

    // Every request, with its reply, fits the window.
    ASSERT_FALSE(f.engine->requests().empty());
    for (const auto& r : f.engine->requests())
        EXPECT_LE(TranscriptBriefer::estimatedTokenCount(r.system) +
                      TranscriptBriefer::estimatedTokenCount(r.user) + window.replyTokens,
                  window.contextTokens)
            << r.user.left(40).toStdString();

    // The summary went over the chunks the budget allows, in order, and they
    // hold the whole transcript.
    const TokenBudget budget = TranscriptBriefer::chunkBudget(
        &TranscriptBriefer::estimatedTokenCount, window.contextTokens, window.replyTokens);
    const QStringList chunks = TranscriptBriefer::chunk(transcript, 40000, budget);
    ASSERT_GT(chunks.size(), 5);
    const auto language = TranscriptBriefer::outputLanguage(QStringLiteral("ja"), transcript);
    QStringList summaries;
    for (const auto& r : f.engine->requests())
        if (r.kind == FakeInferenceEngine::Kind::generate &&
            r.system == BriefingSection(BriefingSection::summary).systemPrompt())
            summaries << r.user;
    ASSERT_GE(summaries.size(), chunks.size());
    for (qsizetype i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(summaries[i],
                  TranscriptBriefer::userPrompt(BriefingSection::summary, chunks[i], language));
    EXPECT_EQ(chunks.join(QString()).remove(u' '), transcript);
}

TEST(InsightViewModel, MergePassesEndEvenWhenNoTwoPartsFitTogether) {
    const QString sentence40 = QString(39, u'a') + u'.';
    const struct {
        const char* name;
        int chunks;
        int partLength;
        std::vector<QString> combining;
        size_t requests;
    } cases[] = {
        // 30 + 30 exceeds 50: a pass would merge nothing, so the final merge takes both.
        // (Were the loop to go on, it would spin without a request: the test hangs.)
        {"no two fit", 2, 30, {"Summary: combining 2 parts…"}, 3},
        // 20 + 20 fit: one pass merges the first two, then the rest fits.
        {"one pass", 3, 20, {"Summary: combining 3 parts…"}, 5},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        InsightFixture f;
        InsightViewModel model(f.engine, 50);
        model.setCoordinator(&f.coordinator);
        model.setSectionsProvider(
            [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
        std::vector<QString> combining;
        QObject::connect(&model, &InsightViewModel::progressChanged, [&] {
            if (model.progress().contains("combining"))
                combining.push_back(model.progress());
        });
        const int partLength = tc.partLength;
        f.engine->setResponder([partLength](const FakeInferenceEngine::Request& r) {
            return Reply::text(r.user.contains("Section 1:\n") ? QString(20, u'm')
                                                               : QString(partLength, u'p'));
        });
        QStringList sentences;
        for (int i = 0; i < tc.chunks; ++i)
            sentences << sentence40;
        auto run = launch(model.generate(sentences.join(u' '), RecordingType::meeting, "en"));
        ASSERT_TRUE(f.finish(run));
        EXPECT_EQ(combining, tc.combining);
        EXPECT_EQ(f.engine->requests().size(), tc.requests);
        EXPECT_EQ(model.output(), "## Summary\n\n" + QString(20, u'm'));
    }
}

TEST(InsightViewModel, CancelDuringTheSummaryKeepsTheRawTextWithItsPendingPiece) {
    InsightFixture f;
    f.engine->script(timed({{"Line one\n", 0}, {"Line one\n", 2}, {"pending", 3}}, true));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    f.settle([] { return false; });
    for (int i = 0; i < 3; ++i)
        f.tick();
    EXPECT_EQ(f.model.output(), "## Summary\n\nLine one\nLine one\n");
    f.model.cancel();
    ASSERT_TRUE(f.finish(run));

    // Unclean: the repeated line stays, and the piece that had not been shown yet is kept.
    EXPECT_EQ(f.model.output(), "## Summary\n\nLine one\nLine one\npending");
    EXPECT_FALSE(f.model.error());
    EXPECT_FALSE(f.model.isGenerating());
    EXPECT_TRUE(f.model.progress().isEmpty());
    EXPECT_TRUE(f.completions.empty());
    ASSERT_EQ(f.engine->requests().size(), 1u);
    EXPECT_TRUE(f.engine->requests()[0].cancelled);
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(InsightViewModel, CancelDuringASectionKeepsWhatWasShown) {
    const struct {
        const char* name;
        Reply reply;
        const char* output;
    } cases[] = {
        {"shown", timed({{"- Send", 0}, {" the report", 2}, {" today", 3}}, true),
         "## Action Items\n\n- Send the report today"},
        {"may still be empty", timed({{"No", 0}, {"n", 3}}, true), ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        InsightFixture f;
        f.model.setSectionsProvider([](RecordingType) {
            return std::vector<BriefingSection>{BriefingSection::actionItems};
        });
        f.engine->script(tc.reply);
        auto run = f.start(meetingTranscript, RecordingType::meeting);
        f.settle([] { return false; });
        for (int i = 0; i < 3; ++i)
            f.tick();
        f.model.cancel();
        ASSERT_TRUE(f.finish(run));
        EXPECT_EQ(f.model.output(), QString::fromUtf8(tc.output));
        EXPECT_FALSE(f.model.error());
        EXPECT_TRUE(f.completions.empty());
    }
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

TEST(InsightViewModel, ResetDuringADraftIsNeverUndoneByTheEndingDraft) {
    InsightFixture f;
    f.engine->script(timed({{"Shown", 0}, {" early.", 2}, {" Late piece", 3}}, true));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    f.settle([] { return false; });
    for (int i = 0; i < 3; ++i)
        f.tick();
    ASSERT_EQ(f.model.output(), "## Summary\n\nShown early.");

    // The draft holds " Late piece" and would write it as it stops.
    f.model.reset();
    EXPECT_TRUE(f.model.output().isEmpty());
    EXPECT_FALSE(f.model.detectedType());
    EXPECT_TRUE(f.model.isGenerating());
    ASSERT_TRUE(f.finish(run));
    EXPECT_TRUE(f.model.output().isEmpty());
    EXPECT_FALSE(f.model.detectedType());
    EXPECT_FALSE(f.model.error());
    EXPECT_FALSE(f.model.isGenerating());
    EXPECT_TRUE(f.completions.empty());
    EXPECT_EQ(f.engine->unloadCount(), 1);
}

TEST(InsightViewModel, RefusedRequestsChangeNothing) {
    InsightFixture f;
    f.model.show("A stored briefing.", RecordingType::lecture);
    f.outputs.clear();

    auto empty = f.start(QString(), std::nullopt);
    InsightViewModel noEngine(nullptr, 40000);
    auto noEngineRun = launch(noEngine.generate(meetingTranscript, std::nullopt, std::nullopt));
    EXPECT_TRUE(empty->done);
    EXPECT_TRUE(noEngineRun->done);
    EXPECT_FALSE(noEngine.isAvailable());
    EXPECT_EQ(f.model.output(), "A stored briefing.");
    EXPECT_TRUE(f.engine->requests().empty());

    // While a draft runs: no second draft, no show, no clear.
    f.engine->script(timed({{"Partial", 0}}, true));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    f.settle([] { return false; });
    auto second = f.start(meetingTranscript, RecordingType::meeting);
    EXPECT_TRUE(second->done);
    f.model.show("Other", RecordingType::other);
    f.model.clear();
    EXPECT_EQ(f.model.detectedType(), RecordingType(RecordingType::meeting));
    EXPECT_EQ(f.engine->requests().size(), 1u);

    auto stopping = launch(f.model.stop());
    ASSERT_TRUE(f.driveUntil([&] { return stopping->done; }));
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(f.model.isGenerating());
    EXPECT_TRUE(f.completions.empty());
    EXPECT_TRUE(launch(f.model.stop())->done);
}

TEST(InsightViewModel, EngineWithoutACoordinatorAndACoordinatorWithoutAnEngine) {
    // Without a coordinator the model drafts on its own engine and unloads it.
    InsightFixture own(false);
    own.engine->script("A summary.");
    own.model.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
    auto run = own.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(own.finish(run));
    EXPECT_EQ(own.model.output(), "## Summary\n\nA summary.");
    EXPECT_EQ(own.engine->unloadCount(), 1);
    EXPECT_EQ(own.completions.size(), 1u);

    // A coordinator with no engine: nothing runs, the result is a failure without message.
    InsightFixture f;
    EngineCoordinator empty(nullptr);
    f.model.setCoordinator(&empty);
    auto nothing = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(nothing));
    EXPECT_TRUE(f.engine->requests().empty());
    EXPECT_EQ(f.engine->unloadCount(), 0);
    EXPECT_FALSE(f.model.error());
    EXPECT_FALSE(f.model.isGenerating());
    EXPECT_TRUE(f.completions.empty());
}

TEST(InsightViewModel, EmptySectionListAndFollowUp) {
    InsightFixture f;
    f.model.setSectionsProvider([](RecordingType) { return std::vector<BriefingSection>{}; });
    bool followedUp = false;
    f.model.setFollowUp(
        [&](std::shared_ptr<InferenceEngine>, std::stop_token) -> QCoro::Task<void> {
            followedUp = true;
            co_return;
        });
    f.engine->script("interview");
    auto run = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(run));
    EXPECT_TRUE(f.model.producedNothing());
    EXPECT_TRUE(f.model.output().isEmpty());
    EXPECT_EQ(f.model.detectedType(), RecordingType(RecordingType::interview));
    EXPECT_FALSE(followedUp);
    EXPECT_TRUE(f.completions.empty());

    // A successful draft follows up with the engine while it still holds the turn.
    f.model.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
    bool busyDuringFollowUp = false;
    f.model.setFollowUp(
        [&](std::shared_ptr<InferenceEngine>, std::stop_token) -> QCoro::Task<void> {
            busyDuringFollowUp = f.coordinator.busy() && f.engine->unloadCount() == 1;
            co_return;
        });
    f.engine->script("A summary.");
    auto second = f.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(f.finish(second));
    EXPECT_TRUE(busyDuringFollowUp);
    EXPECT_EQ(f.engine->unloadCount(), 2);
    EXPECT_EQ(f.completions.size(), 1u);
}
