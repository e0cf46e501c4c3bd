/*
 * Runs BriefingDraft over a scripted fake engine and checks the text it shows, the steps it
 * announces and the requests it sends. A test builds a DraftFixture, queues replies or sets a
 * responder, calls start(), and then drives the engine until the launched task is done. Nothing
 * moves between those calls, so a test can stop after a given tick and look at a half-written
 * draft. The fixture's observer records outputs, steps and changed fields as they are told, which
 * lets a test check the history as well as the end state. Replies are used up in request order, so
 * their order must follow the sections.
 */
#include "FakeEngineDriving.h"
#include "KRCore/TextServices.h"
#include "KRInference/BriefingDraft.h"
#include "KRInference/ContentWords.h"
#include "KRInference/TranscriptBriefer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <vector>

using namespace kr;
using kr::test::FakeInferenceEngine;
using kr::test::launch;
using kr::test::timed;
using Reply = FakeInferenceEngine::Reply;
using Step = BriefingDraft::Step;
using Kind = BriefingDraft::Step::Kind;
using Field = BriefingDraft::Field;

namespace kr {
// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of BriefingDraft. The names are indexed by the numeric value of Kind: their order must follow
// the enum, and a new kind without an entry here would read past the array.
void PrintTo(const BriefingDraft::Step& s, std::ostream* os) {
    static const char* const kinds[] = {"analyzing", "extracting", "part", "combining"};
    *os << kinds[static_cast<int>(s.kind)] << ' '
        << ContentWords::english().heading(s.section).toStdString() << ' ' << s.number << '/'
        << s.count;
}
} // namespace kr

namespace {

// Number and count keep their defaults. A section announces this step for the request that yields
// its final text, whether that request reads a one-chunk transcript or merges the drafts of
// several chunks.
Step extracting(BriefingSection section) {
    return {Kind::extracting, section};
}
// The number counts from 1, so the second of two chunks is part(section, 2, 2).
Step part(BriefingSection section, qsizetype number, qsizetype count) {
    return {Kind::part, section, number, count};
}
// A merge pass has no current part, hence the 0. The count is how many parts go into the merging:
// three drafted chunks give combining(section, 3).
Step combining(BriefingSection section, qsizetype count) {
    return {Kind::combining, section, 0, count};
}

// The steps a draft went through, in order; an empty step (none) ends a run.
using Steps = std::vector<std::optional<Step>>;

// A briefing draft over a fake engine whose clock also drives the display
// interval: one tick is 50 ms, so a reply's text shows every second tick.
struct DraftFixture {
    // Declared first because the coordinator and the draft are built from it, and members are
    // initialised in declaration order.
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    BriefingDraft draft;
    std::vector<QString> outputs;
    Steps steps;
    // Holds the fields in the order they were told, repeats included, so tests can count
    // notifications as well as order them.
    std::vector<Field> changes;

    // The default limit keeps the short transcripts in one chunk; tests that need several chunks
    // pass 50. Without a coordinator the draft works directly on the engine it was given.
    explicit DraftFixture(bool withCoordinator = true, qsizetype maxChars = 40000)
        : draft(engine, maxChars) {
        if (withCoordinator)
            draft.setCoordinator(&coordinator);
        // Engine ticks become time here: at tick 3 the draft reads 150 ms past the clock's epoch.
        // Timing therefore depends on ticks alone and not on how fast the machine runs. The raw
        // pointer is enough because the fixture holds the engine.
        draft.setClock([e = engine.get()] {
            return std::chrono::steady_clock::time_point{} +
                   std::chrono::milliseconds(50 * e->now());
        });
        // The observer reads the draft back at the moment of the notice, so a value must already
        // be stored when its field is told. It captures this, so a fixture has to stay where it
        // was built.
        draft.setObserver([this](Field field) {
            changes.push_back(field);
            if (field == Field::output)
                outputs.push_back(draft.output());
            if (field == Field::step)
                steps.push_back(draft.step());
        });
    }

    // Without a type the draft first asks the engine to classify the transcript, which uses up one
    // scripted reply before those of the sections. Passing a type skips that request.
    std::shared_ptr<kr::test::Launched<bool>> start(const QString& transcript,
                                                    std::optional<RecordingType> type,
                                                    std::optional<QString> spoken = "en",
                                                    QString headings = "en") {
        return launch(draft.generate({transcript, type, spoken, headings}));
    }

    // Lets all GUI-thread work settle, waiting for a request to reach the engine.
    void settle(const std::function<bool()>& done) { kr::test::settleEngine(*engine, done); }
    void tick() { kr::test::tickEngine(*engine); }
    // The tick limit turns a draft that never ends into a failed assertion instead of an endless
    // loop.
    bool driveUntil(const std::function<bool()>& done, int maxTicks = 400) {
        return kr::test::driveEngineUntil(*engine, done, maxTicks);
    }
    // True means only that the task has ended. A cancelled or failed draft finishes too, so tests
    // ask succeeded() separately.
    bool finish(const std::shared_ptr<kr::test::Launched<bool>>& run) {
        return driveUntil([&] { return run->done; });
    }
};

// The task's own result must be true: an ended run without a value, or one that ended with an
// exception, counts as not succeeded.
bool succeeded(const std::shared_ptr<kr::test::Launched<bool>>& run) {
    return run->done && !run->error && run->value.value_or(false);
}

// Far below the default limit of 40,000 characters, so it stays one chunk and each section costs
// exactly one request.
const QString meetingTranscript =
    QStringLiteral("We reviewed the launch plan. Anna sends the report. The budget may slip.");

} // namespace

// Five replies are needed: one for the classification, since no type is given, then one each for
// summary, action items, decisions and risks.
TEST(BriefingDraft, MeetingBriefingStreamsSectionsAndLeavesOutAnEmptyOne) {
    DraftFixture f;
    // Answers the classification. The capital letter and full stop do not keep it from being read
    // as the meeting type.
    f.engine->script(Reply::text("Meeting."));
    // The last piece repeats the first line. It is gone from the finished output because a
    // section's text is cleaned of repeated lines once its reply is complete.
    f.engine->script(timed({{"The team reviewed", 0},
                            {" the launch plan.", 1},
                            {"\nThe team reviewed the launch plan.", 2}}));
    f.engine->script(timed({{"- Send the report", 2}, {"\n- Book the room", 3}}));
    // Arrives in two pieces, and both "None" and "None." count as empty, so neither the heading
    // nor the text of this section is ever shown.
    f.engine->script(timed({{"None", 0}, {".", 1}}));
    f.engine->script(timed({{"- Budget may slip", 2}}));
    auto run = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(run));
    EXPECT_TRUE(succeeded(run));

    EXPECT_EQ(f.draft.output(),
              QStringLiteral("## Summary\n\nThe team reviewed the launch plan."
                             "\n\n## Action Items\n\n- Send the report\n- Book the room"
                             "\n\n## Risks\n\n- Budget may slip"));
    // The summary announces no step of its own, while decisions has one although its section
    // vanishes: the step is told before the reply is known. The empty step at the end marks that
    // nothing is running any more.
    EXPECT_EQ(f.steps, (Steps{Step{Kind::analyzing}, extracting(BriefingSection::actionItems),
                              extracting(BriefingSection::decisions),
                              extracting(BriefingSection::risks), std::nullopt}));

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
    // The second item arrives one tick after the first, so the first display of this section can
    // hold only one item.
    EXPECT_TRUE(firstActions->endsWith("## Action Items\n\n- Send the report"));

    // Generating is told first and last; the type once, when classified.
    ASSERT_GE(f.changes.size(), 2u);
    EXPECT_EQ(f.changes.front(), Field::generating);
    EXPECT_EQ(f.changes.back(), Field::generating);
    EXPECT_EQ(std::count(f.changes.begin(), f.changes.end(), Field::detectedType), 1);

    EXPECT_EQ(f.draft.detectedType(), RecordingType(RecordingType::meeting));
    EXPECT_FALSE(f.draft.failed());
    EXPECT_FALSE(f.draft.producedNothing());
    EXPECT_FALSE(f.draft.isGenerating());
    EXPECT_FALSE(f.draft.step());
    // One classification and four sections, with the empty section costing a request like the
    // others.
    EXPECT_EQ(f.engine->requests().size(), 5u);
    EXPECT_EQ(f.engine->requests()[0].kind, FakeInferenceEngine::Kind::label);
    // The model is unloaded once at the end of the draft and not between its requests.
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(BriefingDraft, HeadingsAreWrittenInTheRequestedLanguage) {
    const struct {
        const char* language;
        const char* output;
    } cases[] = {
        {"en", "## Summary\n\nA summary.\n\n## Action Items\n\n- An item"},
        {"de", "## Zusammenfassung\n\nA summary.\n\n## Aufgaben\n\n- An item"},
        // An unknown code falls back to English.
        {"xx", "## Summary\n\nA summary.\n\n## Action Items\n\n- An item"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.language);
        DraftFixture f;
        // With two sections, two scripted replies are enough; the default list for a meeting would
        // ask for more.
        f.draft.setSectionsProvider([](RecordingType) {
            return std::vector<BriefingSection>{BriefingSection::summary,
                                                BriefingSection::actionItems};
        });
        f.engine->script("A summary.");
        f.engine->script("- An item");
        // The spoken language stays "en" in each case and the replies are the same, so a
        // difference in the output can come only from the headings argument.
        auto run = f.start(meetingTranscript, RecordingType::meeting, "en",
                           QString::fromUtf8(tc.language));
        ASSERT_TRUE(f.finish(run));
        EXPECT_EQ(f.draft.output(), QString::fromUtf8(tc.output));
    }
    // The heading rule itself: a blank line only after text.
    EXPECT_EQ(BriefingDraft::heading(BriefingSection::risks, QString(), "en"), "## Risks\n\n");
    EXPECT_EQ(BriefingDraft::heading(BriefingSection::risks, "x", "en"), "\n\n## Risks\n\n");
}

TEST(BriefingDraft, AReplyStartingNoStaysHiddenUntilItCanNoLongerBeNone) {
    DraftFixture f;
    f.draft.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::actionItems}; });
    // After "No" the reply could still turn into "None", so it is held back. The piece " action"
    // rules that out, and then the heading and the held text come out together; the rest follows
    // as a second update.
    f.engine->script(timed({{"No", 0}, {" action", 3}, {" items were agreed.", 4}}));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(f.finish(run));

    // The check at 0.1 s sees only "No", which could still become "None".
    EXPECT_EQ(f.outputs, (std::vector<QString>{"## Action Items\n\nNo action",
                                               "## Action Items\n\nNo action items were agreed."}));
    EXPECT_TRUE(succeeded(run));
}

// A reply is dropped only if nothing but "None" is left once a bullet, quotes and a full stop are
// set aside. "None of the options were chosen." begins the same way but is real content and must
// be kept.
TEST(BriefingDraft, EmptySectionsVanishAndTheFirstShownHeadingStartsTheText) {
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
        DraftFixture f;
        f.draft.setSectionsProvider([](RecordingType) {
            return std::vector<BriefingSection>{BriefingSection::decisions, BriefingSection::risks};
        });
        f.engine->script(QString::fromUtf8(tc.decisions));
        f.engine->script("- A risk");
        auto run = f.start(meetingTranscript, RecordingType::meeting);
        ASSERT_TRUE(f.finish(run));
        // When decisions vanish, the Risks heading opens the text and gets no blank line before
        // it, just as heading() does for empty text.
        EXPECT_EQ(f.draft.output(), QString::fromUtf8(tc.output));
    }
}

// The two checks answer different questions. isEmptySection() judges a complete reply,
// mayStillBeEmpty() a reply that is still growing. "n" is not empty as it stands but may become
// "None", while "Nonetheless" has grown past the word and can be shown. Each text here that is
// empty may also still be empty, so a finished "None" is never shown on the way.
TEST(BriefingDraft, EmptyTests) {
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
        EXPECT_EQ(BriefingDraft::isEmptySection(QString::fromUtf8(tc.text)), tc.empty);
        EXPECT_EQ(BriefingDraft::mayStillBeEmpty(QString::fromUtf8(tc.text)), tc.mayStillBeEmpty);
    }
}

namespace {
// Two chunks of transcript at a 50-character limit.
const QString firstSentence = QStringLiteral("Alpha beta gamma delta epsilon zeta eta theta.");
// This sentence has 48 characters and the first has 46. Each fits the limit of 50, but together
// with a space they would need 95, so the transcript always splits at this sentence break.
const QString secondSentence = QStringLiteral("Iota kappa lambda mu nu xi omicron pi rho sigma.");

// Holds just the parts of a request that the order test compares, so requests can be listed and
// checked as one vector.
struct Sent {
    FakeInferenceEngine::Kind kind;
    QString system;
    QString user;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Prompts are shortened for the failure message only; the comparison itself uses their full text.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << static_cast<int>(s.kind) << " | " << s.system.left(40).toStdString() << " | "
        << s.user.left(60).toStdString();
}
} // namespace

TEST(BriefingDraft, SeveralChunksAreDraftedChunkByChunkThenMerged) {
    DraftFixture f(true, 50);
    // Every request gets the same answer, so the test tells requests apart by their kind and
    // prompts and does not depend on the order of a script.
    f.engine->setResponder(
        [](const FakeInferenceEngine::Request&) { return Reply::text("- point"); });
    const QString transcript = firstSentence + u' ' + secondSentence;
    auto run = f.start(transcript, RecordingType::meeting);
    ASSERT_TRUE(f.finish(run));

    using K = FakeInferenceEngine::Kind;
    using S = BriefingSection;
    const auto language = TranscriptBriefer::outputLanguage(QStringLiteral("en"), transcript);
    const QStringList chunks{firstSentence, secondSentence};
    const QStringList parts{"- point", "- point"};
    std::vector<Sent> expected;
    // The summary is finished before the other sections begin: one request per chunk, then one
    // that merges the two drafts.
    for (const QString& c : chunks)
        expected.push_back({K::generate, BriefingSection(S::summary).systemPrompt(),
                            TranscriptBriefer::userPrompt(S::summary, c, language)});
    expected.push_back({K::generate, BriefingSection(S::summary).systemPrompt(),
                        TranscriptBriefer::combinePrompt(S::summary, parts, language)});
    // The chunk is the outer loop here, so the three requests about one chunk follow each other
    // and share a system prompt. Swapping the loops would keep the number of requests but change
    // their order, and the comparison would fail.
    for (const QString& c : chunks)
        for (S s : {S::actionItems, S::decisions, S::risks})
            expected.push_back({K::generateWithContext, TranscriptBriefer::systemPrompt(),
                                TranscriptBriefer::userPrompt(s, c, language)});
    // The merges wait until both chunks are drafted for all three sections. In all there are 2 + 1
    // + 6 + 3 = 12 requests.
    for (S s : {S::actionItems, S::decisions, S::risks})
        expected.push_back({K::generate, BriefingSection(s).systemPrompt(),
                            TranscriptBriefer::combinePrompt(s, parts, language)});
    std::vector<Sent> sent;
    for (const auto& r : f.engine->requests())
        sent.push_back({r.kind, r.system, r.user});
    EXPECT_EQ(sent, expected);

    // Merging the summary announces no step, so the list goes straight from its second part to the
    // action items. No combining step appears either: two drafts of seven characters fit the limit
    // of 50, so the final merge takes them directly.
    EXPECT_EQ(f.steps,
              (Steps{part(S::summary, 1, 2), part(S::summary, 2, 2), part(S::actionItems, 1, 2),
                     part(S::decisions, 1, 2), part(S::risks, 1, 2), part(S::actionItems, 2, 2),
                     part(S::decisions, 2, 2), part(S::risks, 2, 2), extracting(S::actionItems),
                     extracting(S::decisions), extracting(S::risks), std::nullopt}));
    EXPECT_TRUE(f.draft.output().startsWith("## Summary\n\n- point\n\n## Action Items"));
    EXPECT_EQ(f.engine->unloadCount(), 1);
}

TEST(BriefingDraft, AJapaneseTranscriptIsCutToTheModelsContextWindow) {
    // 20,000 Japanese characters fit one chunk by characters, but at about a
    // token each they would overflow a 4,096-token window many times over.
    QString transcript;
    // The number makes each sentence different, so a lost, doubled or misplaced chunk shows up in
    // the comparisons below.
    for (int n = 1; kr::text::graphemeCount(transcript) < 20000; ++n)
        transcript += QStringLiteral("第%1文では予算と計画について話しました。").arg(n);
    // The reply's 512 tokens are taken out of the window, which leaves 3,584 for the system and
    // user prompts together.
    const InferenceEngine::ContextWindow window{4096, 512};
    DraftFixture f;
    f.engine->setContextWindow(window);
    f.engine->setResponder(
        [](const FakeInferenceEngine::Request&) { return Reply::text("- point"); });
    auto run = f.start(transcript, RecordingType::meeting, "ja");
    ASSERT_TRUE(f.finish(run));

    // Every request, with its reply, fits the window.
    ASSERT_FALSE(f.engine->requests().empty());
    // This covers the merge requests as well as the chunk requests, since a merge of many drafts
    // could overflow the window too.
    for (const auto& r : f.engine->requests())
        EXPECT_LE(TranscriptBriefer::estimatedTokenCount(r.system) +
                      TranscriptBriefer::estimatedTokenCount(r.user) + window.replyTokens,
                  window.contextTokens)
            << r.user.left(40).toStdString();

    // The summary went over the chunks the budget allows, in order, and they
    // hold the whole transcript.
    const TokenBudget budget = TranscriptBriefer::chunkBudget(
        &TranscriptBriefer::estimatedTokenCount, window.contextTokens, window.replyTokens);
    // Uses the fixture's default character limit and the window set above, so these chunks should
    // match those the draft made.
    const QStringList chunks = TranscriptBriefer::chunk(transcript, 40000, budget);
    // At about a token per character, 20,000 characters spread over less than 3,584 tokens each
    // need at least six chunks.
    ASSERT_GT(chunks.size(), 5);
    const auto language = TranscriptBriefer::outputLanguage(QStringLiteral("ja"), transcript);
    QStringList summaries;
    // Merging the summary uses the same kind and system prompt, so merge requests can land in this
    // list too. They come after the chunk requests, which is why the size check allows more
    // entries and the loop compares only the first chunks.size() of them.
    for (const auto& r : f.engine->requests())
        if (r.kind == FakeInferenceEngine::Kind::generate &&
            r.system == BriefingSection(BriefingSection::summary).systemPrompt())
            summaries << r.user;
    ASSERT_GE(summaries.size(), chunks.size());
    for (qsizetype i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(summaries[i],
                  TranscriptBriefer::userPrompt(BriefingSection::summary, chunks[i], language));
    // The transcript itself has no spaces, so a space between sentences could only come from
    // packing. With spaces removed, the chunks must give back every character in order.
    EXPECT_EQ(chunks.join(QString()).remove(u' '), transcript);
}

TEST(BriefingDraft, TheEnginesOwnTokenCountDecidesOverTheEstimate) {
    // Latin text the estimate takes at a token per three characters; the
    // engine's tokenizer says one per character, as it does for some scripts.
    QString transcript;
    for (int n = 1; kr::text::graphemeCount(transcript) < 20000; ++n)
        transcript += QStringLiteral("Point %1 was about the budget. ").arg(n);
    const InferenceEngine::ContextWindow window{4096, 512};
    // This counter finds at least 20,000 tokens where the estimate would find about 6,700. Chunks
    // sized by the estimate would thus be about three times too long for this engine.
    const auto perCharacter = [](const QString& text) { return text.size(); };
    DraftFixture f;
    f.engine->setContextWindow(window);
    f.engine->setTokenCounter(perCharacter);
    f.engine->setResponder(
        [](const FakeInferenceEngine::Request&) { return Reply::text("- point"); });
    auto run = f.start(transcript, RecordingType::meeting, "en");
    ASSERT_TRUE(f.finish(run));

    ASSERT_FALSE(f.engine->requests().empty());
    // Measured with the engine's own counter, because the estimate would accept prompts that
    // overflow this window.
    for (const auto& r : f.engine->requests())
        EXPECT_LE(perCharacter(r.system) + perCharacter(r.user) + window.replyTokens,
                  window.contextTokens)
            << r.user.left(40).toStdString();
}

TEST(BriefingDraft, MergePassesEndEvenWhenNoTwoPartsFitTogether) {
    // Forty characters: one sentence fits the limit of 50 and two do not, so the number of
    // sentences equals the number of chunks.
    const QString sentence40 = QString(39, u'a') + u'.';
    const struct {
        const char* name;
        int chunks;
        int partLength;
        std::vector<Step> combining;
        size_t requests;
    } cases[] = {
        // 30 + 30 exceeds 50: a pass would merge nothing, so the final merge takes both.
        // (Were the loop to go on, it would spin without a request: the test hangs.)
        {"no two fit", 2, 30, {combining(BriefingSection::summary, 2)}, 3},
        // 20 + 20 fit: one pass merges the first two, then the rest fits.
        {"one pass", 3, 20, {combining(BriefingSection::summary, 3)}, 5},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        DraftFixture f(true, 50);
        f.draft.setSectionsProvider(
            [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
        const int partLength = tc.partLength;
        // A merge prompt is recognised by its numbered parts. Merges answer with twenty "m", chunk
        // drafts with "p" in the length of the case, so the final output reveals which kind of
        // request wrote it.
        f.engine->setResponder([partLength](const FakeInferenceEngine::Request& r) {
            return Reply::text(r.user.contains("Section 1:\n") ? QString(20, u'm')
                                                               : QString(partLength, u'p'));
        });
        QStringList sentences;
        for (int i = 0; i < tc.chunks; ++i)
            sentences << sentence40;
        auto run = f.start(sentences.join(u' '), RecordingType::meeting);
        ASSERT_TRUE(f.finish(run));
        std::vector<Step> combiningSteps;
        // The empty step at the end of a run has no kind to read, so it is skipped first.
        for (const auto& s : f.steps)
            if (s && s->kind == Kind::combining)
                combiningSteps.push_back(*s);
        EXPECT_EQ(combiningSteps, tc.combining);
        // In the first case two drafts and the final merge make 3. In the second the three drafts
        // total 60, over the limit of 50; merging the first two, 20 + 20 = 40, leaves two parts
        // that fit, so 3 drafts, 1 pass merge and 1 final merge make 5.
        EXPECT_EQ(f.engine->requests().size(), tc.requests);
        EXPECT_EQ(f.draft.output(), "## Summary\n\n" + QString(20, u'm'));
    }
}

TEST(BriefingDraft, CancelDuringTheSummaryKeepsTheRawTextWithItsPendingPiece) {
    DraftFixture f;
    // The final true keeps the reply open after its last piece, so the draft is still running when
    // it is cancelled.
    f.engine->script(timed({{"Line one\n", 0}, {"Line one\n", 2}, {"pending", 3}}, true));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    // The condition is never met on purpose: the call only lets the request reach the engine
    // before ticks are counted.
    f.settle([] { return false; });
    // After three ticks, 150 ms have passed. The display at 100 ms has shown both lines, and
    // "pending" arrived after it and waits for the next display.
    for (int i = 0; i < 3; ++i)
        f.tick();
    EXPECT_EQ(f.draft.output(), "## Summary\n\nLine one\nLine one\n");
    f.draft.cancel();
    // cancel() only asks the draft to stop. The task must still be driven to its end before the
    // text and flags are final.
    ASSERT_TRUE(f.finish(run));

    // Unclean: the repeated line stays, and the piece that had not been shown yet is kept.
    EXPECT_EQ(f.draft.output(), "## Summary\n\nLine one\nLine one\npending");
    EXPECT_FALSE(f.draft.failed());
    EXPECT_FALSE(f.draft.isGenerating());
    EXPECT_FALSE(f.draft.step());
    EXPECT_FALSE(succeeded(run));
    ASSERT_EQ(f.engine->requests().size(), 1u);
    EXPECT_TRUE(f.engine->requests()[0].cancelled);
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(BriefingDraft, CancelDuringASectionKeepsWhatWasShown) {
    // In the first case " today" comes after the last display and is still kept. In the second,
    // "No" and "n" give "Non", which could yet become "None", so the cancelled section leaves
    // neither heading nor text.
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
        DraftFixture f;
        f.draft.setSectionsProvider([](RecordingType) {
            return std::vector<BriefingSection>{BriefingSection::actionItems};
        });
        f.engine->script(tc.reply);
        auto run = f.start(meetingTranscript, RecordingType::meeting);
        f.settle([] { return false; });
        for (int i = 0; i < 3; ++i)
            f.tick();
        f.draft.cancel();
        ASSERT_TRUE(f.finish(run));
        EXPECT_EQ(f.draft.output(), QString::fromUtf8(tc.output));
        EXPECT_FALSE(f.draft.failed());
        EXPECT_FALSE(succeeded(run));
    }
}

TEST(BriefingDraft, FailuresAreMarkedAndKeepWhatWasFinished) {
    DraftFixture f;
    f.engine->script(Reply::failing(std::make_exception_ptr(std::runtime_error("model missing"))));
    auto run = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(run));
    EXPECT_TRUE(f.draft.failed());
    EXPECT_TRUE(f.draft.output().isEmpty());
    EXPECT_FALSE(f.draft.detectedType());
    // An error is kept apart from a draft that ran through and had nothing to say; only failed()
    // is set.
    EXPECT_FALSE(f.draft.producedNothing());
    EXPECT_FALSE(succeeded(run));
    // The engine's exception does not leave the task. Callers learn of it from the false result
    // and from failed().
    EXPECT_FALSE(run->error);
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());

    // A later section failing leaves the earlier ones final.
    DraftFixture g;
    g.engine->script("A summary.");
    // The reply delivers a piece before it fails, and that half item stays in the output under its
    // heading.
    g.engine->script(Reply::failing(std::make_exception_ptr(std::runtime_error("decode failed")),
                                    {"- Half an ite"}));
    auto second = g.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(g.finish(second));
    EXPECT_TRUE(g.draft.failed());
    EXPECT_EQ(g.draft.output(), "## Summary\n\nA summary.\n\n## Action Items\n\n- Half an ite");
    // The failure ends the draft: decisions and risks are never requested.
    EXPECT_EQ(g.engine->requests().size(), 2u);
    EXPECT_FALSE(g.draft.producedNothing());
    EXPECT_FALSE(succeeded(second));

    // The next draft starts without the failure.
    g.engine->script("Another summary.");
    g.draft.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
    auto third = g.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(g.finish(third));
    EXPECT_FALSE(g.draft.failed());
    EXPECT_TRUE(succeeded(third));
}

TEST(BriefingDraft, ResetDuringADraftIsNeverUndoneByTheEndingDraft) {
    DraftFixture f;
    f.engine->script(timed({{"Shown", 0}, {" early.", 2}, {" Late piece", 3}}, true));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    f.settle([] { return false; });
    for (int i = 0; i < 3; ++i)
        f.tick();
    ASSERT_EQ(f.draft.output(), "## Summary\n\nShown early.");

    // The draft holds " Late piece" and would write it as it stops.
    f.draft.reset();
    EXPECT_TRUE(f.draft.output().isEmpty());
    EXPECT_FALSE(f.draft.detectedType());
    // reset() empties the text and type at once, but the draft counts as generating until its task
    // has ended. The checks are repeated after finish() because the ending task could otherwise
    // write its late piece into the emptied output.
    EXPECT_TRUE(f.draft.isGenerating());
    ASSERT_TRUE(f.finish(run));
    EXPECT_TRUE(f.draft.output().isEmpty());
    EXPECT_FALSE(f.draft.detectedType());
    EXPECT_FALSE(f.draft.failed());
    EXPECT_FALSE(f.draft.isGenerating());
    EXPECT_FALSE(succeeded(run));
    EXPECT_EQ(f.engine->unloadCount(), 1);
}

TEST(BriefingDraft, RefusedRequestsChangeNothing) {
    DraftFixture f;
    // Gives the draft a stored text, so the refused requests below can be shown to leave it alone.
    f.draft.show("A stored briefing.", RecordingType::lecture);
    f.outputs.clear();

    auto empty = f.start(QString(), std::nullopt);
    BriefingDraft noEngine(nullptr, 40000);
    auto noEngineRun = launch(noEngine.generate({meetingTranscript, std::nullopt, std::nullopt}));
    // No tick has passed, so the refusal is immediate and the task is done as soon as it is
    // launched.
    EXPECT_TRUE(empty->done);
    EXPECT_FALSE(succeeded(empty));
    EXPECT_TRUE(noEngineRun->done);
    EXPECT_FALSE(succeeded(noEngineRun));
    EXPECT_FALSE(noEngine.isGenerating());
    EXPECT_EQ(f.draft.output(), "A stored briefing.");
    EXPECT_TRUE(f.engine->requests().empty());

    // While a draft runs: no second draft, no show, no clear.
    f.engine->script(timed({{"Partial", 0}}, true));
    auto run = f.start(meetingTranscript, RecordingType::meeting);
    f.settle([] { return false; });
    // No reply is scripted for this call. It has to be refused before it reaches the engine, which
    // the single recorded request confirms.
    auto second = f.start(meetingTranscript, RecordingType::meeting);
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(succeeded(second));
    f.draft.show("Other", RecordingType::other);
    f.draft.clear();
    // Had show() or clear() worked during the draft, the type would now be other or unset.
    EXPECT_EQ(f.draft.detectedType(), RecordingType(RecordingType::meeting));
    EXPECT_EQ(f.engine->requests().size(), 1u);

    // Unlike cancel(), stop() can be awaited: once its task is done, the running draft has ended
    // as well, so run needs no driving of its own.
    auto stopping = launch(f.draft.stop());
    ASSERT_TRUE(f.driveUntil([&] { return stopping->done; }));
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(succeeded(run));
    EXPECT_FALSE(f.draft.isGenerating());
    // With nothing running, stop() is done at once and needs no tick.
    EXPECT_TRUE(launch(f.draft.stop())->done);

    // Once it has ended, show and clear work again.
    f.draft.show("Shown", RecordingType::interview);
    EXPECT_EQ(f.draft.output(), "Shown");
    EXPECT_EQ(f.draft.detectedType(), RecordingType(RecordingType::interview));
    f.draft.clear();
    EXPECT_TRUE(f.draft.output().isEmpty());
    EXPECT_FALSE(f.draft.detectedType());
}

TEST(BriefingDraft, EngineWithoutACoordinatorAndACoordinatorWithoutAnEngine) {
    // Without a coordinator the draft runs on its own engine and unloads it.
    DraftFixture own(false);
    own.engine->script("A summary.");
    own.draft.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
    auto run = own.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(own.finish(run));
    EXPECT_EQ(own.draft.output(), "## Summary\n\nA summary.");
    EXPECT_EQ(own.engine->unloadCount(), 1);
    EXPECT_TRUE(succeeded(run));

    // A coordinator with no engine: nothing runs, the result is a failure without mark.
    DraftFixture f;
    EngineCoordinator empty(nullptr);
    f.draft.setCoordinator(&empty);
    // The draft was built with a working engine of its own, yet it must not fall back on it once a
    // coordinator is set. That is why no request and no unload are expected.
    auto nothing = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(nothing));
    EXPECT_TRUE(f.engine->requests().empty());
    EXPECT_EQ(f.engine->unloadCount(), 0);
    EXPECT_FALSE(f.draft.failed());
    EXPECT_FALSE(f.draft.isGenerating());
    EXPECT_FALSE(succeeded(nothing));
}

TEST(BriefingDraft, EmptySectionListAndFollowUp) {
    DraftFixture f;
    // Classification still runs before the list of sections is asked for, so one reply is scripted
    // even though no section follows.
    f.draft.setSectionsProvider([](RecordingType) { return std::vector<BriefingSection>{}; });
    bool followedUp = false;
    f.draft.setFollowUp(
        [&](std::shared_ptr<InferenceEngine>, std::stop_token) -> QCoro::Task<void> {
            followedUp = true;
            co_return;
        });
    f.engine->script("interview");
    auto run = f.start(meetingTranscript, std::nullopt);
    ASSERT_TRUE(f.finish(run));
    // The draft ended without error but wrote no section. It counts as unsuccessful, and the
    // follow-up, which needs a successful draft, is skipped.
    EXPECT_TRUE(f.draft.producedNothing());
    EXPECT_TRUE(f.draft.output().isEmpty());
    EXPECT_EQ(f.draft.detectedType(), RecordingType(RecordingType::interview));
    EXPECT_FALSE(followedUp);
    EXPECT_FALSE(succeeded(run));

    // A successful draft follows up with the engine while it still holds the turn.
    f.draft.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
    bool busyDuringFollowUp = false;
    f.draft.setFollowUp(
        [&](std::shared_ptr<InferenceEngine>, std::stop_token) -> QCoro::Task<void> {
            // The first draft already accounts for one unload. A count still at 1 means the second
            // draft has not unloaded the model yet; it becomes 2 only after the follow-up has
            // returned.
            busyDuringFollowUp = f.coordinator.busy() && f.engine->unloadCount() == 1;
            co_return;
        });
    f.engine->script("A summary.");
    auto second = f.start(meetingTranscript, RecordingType::meeting);
    ASSERT_TRUE(f.finish(second));
    EXPECT_TRUE(busyDuringFollowUp);
    EXPECT_EQ(f.engine->unloadCount(), 2);
    EXPECT_TRUE(succeeded(second));
}
