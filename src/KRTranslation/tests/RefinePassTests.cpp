// The refine gate and the refine passes over the engine coordinator's turns.
#include "AwaitTask.h"
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/QwenTranslator.h"
#include "KRTranslation/RefineGate.h"
#include "KRTranslation/RefinePass.h"
#include "TranslationTestSupport.h"

#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::awaitTask;
using kr::test::FakeInferenceEngine;
using kr::test::lang;

namespace {

// Compared in full with model.error(), so a change of wording in the pass must be made here as
// well. The same English text is also the key handed to TranslationTexts::localize, as the last
// test shows.
const QString refineFailed = QStringLiteral("Couldn't refine the translation. Choose Refine to "
                                            "try again.");
const QString briefingFailed = QStringLiteral("Couldn't refine the briefing's translation. Choose "
                                              "Refine to try again.");

// Answers every numbered part upper-cased, except parts whose text is listed
// as lost: a request holding one of them gets an empty reply.
FakeInferenceEngine::Reply answer(const FakeInferenceEngine::Request& request,
                                  const QStringList& lost = {}) {
    // A part is a "[[n]]" line followed by one line of text. The second capture stops at the line
    // feed, so a part that ran over several lines would come back with its first line alone.
    static const QRegularExpression marker(QStringLiteral("\\[\\[(\\d+)\\]\\]\\n([^\\n]*)"));
    QStringList out;
    auto it = marker.globalMatch(request.user);
    while (it.hasNext()) {
        const auto m = it.next();
        // One lost part blanks the reply for the entire request, whatever else it holds. A test
        // that still expects the neighbours of a lost part therefore needs them to reach the
        // engine in a request without it.
        if (lost.contains(m.captured(2)))
            return FakeInferenceEngine::Reply::text(QStringLiteral(" "));
        // The number is echoed as it was asked, so the reply can be matched to its part. Passing
        // both values to one arg() call fills them in a single step, so a "%1" inside the text is
        // not replaced.
        out << QStringLiteral("[[%1]]\n%2").arg(m.captured(1), m.captured(2).toUpper());
    }
    return FakeInferenceEngine::Reply::text(out.join(u'\n'));
}

// Takes the gate as a pointer parameter, which is copied into the coroutine's own frame. hold()
// can then call it from a short-lived lambda without the coroutine depending on that lambda's
// captures.
QCoro::Task<void> waitAt(const kr::test::Gate* gate) {
    co_await gate->wait();
}

// The engine is shared with the coordinator, so a test can count requests and unloads after a
// pass. It has to be declared before the coordinator, whose initializer reads it.
struct Fixture {
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    TranslationModel model{lang("en"), lang("fr"), false};
    kr::test::Gate held;

    Fixture() {
        // The default for tests that want a working engine; those about failures or lost parts
        // replace it before starting the pass.
        engine->setResponder([](const FakeInferenceEngine::Request& r) { return answer(r); });
    }

    // Holds the coordinator's turn as another user would, until release(); that
    // turn leaves the engine loaded, so every unload counted is the pass's own.
    std::shared_ptr<kr::test::Launched<bool>> hold() {
        // Points into this fixture, so the fixture must stay where it is until the held turn has
        // ended.
        const kr::test::Gate* gate = &held;
        return kr::test::launch(coordinator.withEngine(
            false, [gate](std::shared_ptr<InferenceEngine>) { return waitAt(gate); }));
    }
    void release() const { held.open(); }
};

} // namespace

// Rows set several conditions at once to fix their precedence. The second row is capturing without
// an engine and gives capturing; the fourth lacks both engine and text and gives noEngine; the
// fifth is both refining and busy and gives alreadyRefining.
TEST(RefineGate, FirstReasonThatApplies) {
    const struct {
        bool capturing, engine, refining, busy, text;
        RefineGate expected;
    } cases[] = {
        {true, true, false, false, true, RefineGate::capturing},
        {true, false, false, false, true, RefineGate::capturing},
        {false, false, false, false, true, RefineGate::noEngine},
        {false, false, false, false, false, RefineGate::noEngine},
        {false, true, true, true, true, RefineGate::alreadyRefining},
        {false, true, false, true, true, RefineGate::engineBusy},
        {false, true, false, false, false, RefineGate::noTextToRefine},
        {false, true, false, false, true, RefineGate::ready},
    };
    for (const auto& c : cases) {
        const RefineGate gate =
            evaluateRefineGate(c.capturing, c.engine, c.refining, c.busy, c.text);
        EXPECT_EQ(gate, c.expected);
        // Checked in each row, so isReady is shown to be false for the five refusals as well as
        // true for ready.
        EXPECT_EQ(isReady(gate), c.expected == RefineGate::ready);
    }
}

TEST(RefinePass, EmptyTranscriptIsNotRefined) {
    Fixture f;
    EXPECT_FALSE(awaitTask(RefinePass::transcript(&f.model, {}, &f.coordinator)));
    EXPECT_FALSE(f.model.isRefining());
    // A pass number still at 0 shows the model was not reset, and the next check that the engine
    // was not asked.
    EXPECT_EQ(f.model.pass(), 0);
    EXPECT_EQ(f.engine->requests().size(), 0u);
}

TEST(RefinePass, TranscriptComesBackOneParagraphEachAndAligned) {
    Fixture f;
    f.model.setSourceText(QStringLiteral("One. Two.\nThree."));
    std::vector<int> progress;
    QObject::connect(&f.model, &TranslationModel::refineProgressChanged, [&] {
        // refineProgress() holds nothing once a refine has ended, so it is tested before it is
        // read.
        if (f.model.refineProgress())
            progress.push_back(f.model.refineProgress()->done);
    });
    EXPECT_TRUE(awaitTask(RefinePass::transcript(
        &f.model, {QStringLiteral("One. Two."), QStringLiteral("Three.")}, &f.coordinator)));
    // The list of paragraphs decides the layout, not the source text: the source has a single line
    // feed between them, the result a blank line.
    EXPECT_EQ(f.model.translatedText(), QStringLiteral("ONE. TWO.\n\nTHREE."));
    EXPECT_TRUE(f.model.isRefined());
    EXPECT_TRUE(f.model.isParagraphAligned());
    EXPECT_FALSE(f.model.isRefining());
    EXPECT_EQ(progress.front(), 0);
    // Progress counts paragraphs here: it ends at 2, though the text has three sentences.
    EXPECT_EQ(progress.back(), 2);
    // The pass unloads the engine once at the end of its turn, and the coordinator is free again.
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(RefinePass, NoEngineFailsWithoutATurn) {
    TranslationModel model(lang("en"), lang("fr"), false);
    model.setSourceText(QStringLiteral("Hello."));
    // A coordinator without an engine. The pass must report its message and return, leaving
    // neither the model refining nor the coordinator busy.
    EngineCoordinator none(nullptr);
    EXPECT_FALSE(awaitTask(RefinePass::transcript(&model, {QStringLiteral("Hello.")}, &none)));
    EXPECT_EQ(model.error(), refineFailed);
    EXPECT_FALSE(model.isRefining());
    EXPECT_FALSE(none.busy());
}

TEST(RefinePass, EngineFailureKeepsTheDraftAndFreesTheEngine) {
    Fixture f;
    // The exception has to end inside the pass: the caller sees false, not a throw.
    f.engine->setResponder([](const FakeInferenceEngine::Request&) {
        return FakeInferenceEngine::Reply::failing(
            std::make_exception_ptr(std::runtime_error("model broke")));
    });
    f.model.setSourceText(QStringLiteral("Hello."));
    // Without a token the draft is applied directly, with no pass opened first.
    f.model.applyTranslation(QStringLiteral("Hello."), QStringLiteral("Salut."), std::nullopt);
    EXPECT_FALSE(
        awaitTask(RefinePass::transcript(&f.model, {QStringLiteral("Hello.")}, &f.coordinator)));
    EXPECT_EQ(f.model.translatedText(), QStringLiteral("Salut."));
    EXPECT_FALSE(f.model.error()) << "a translation is shown";
    EXPECT_FALSE(f.model.isRefined());
    EXPECT_FALSE(f.model.isRefining());
    // The unload happens on the failure path too; otherwise the model would stay in memory after a
    // broken refine.
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
}

// Paragraphs the model dropped keep their place: the draft's paragraph when
// the draft is aligned, an ellipsis otherwise.
TEST(RefinePass, LostParagraphsAreFilledInPlace) {
    for (bool alignedDraft : {true, false}) {
        Fixture f;
        f.engine->setResponder([](const FakeInferenceEngine::Request& r) {
            return answer(r, {QStringLiteral("B.")});
        });
        f.model.setSourceText(QStringLiteral("A.\n\nB.\n\nC."));
        // The last argument says whether the draft's paragraphs match those of the source. Only
        // then can "b" be taken as the translation of "B.".
        f.model.adoptTranslation(QStringLiteral("a\n\nb\n\nc"), false, alignedDraft);
        EXPECT_TRUE(awaitTask(RefinePass::transcript(
            &f.model, {QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C.")},
            &f.coordinator)));
        // The lower-case "b" shows where the gap was filled from, since the engine would have
        // answered "B.".
        EXPECT_EQ(f.model.translatedText(),
                  alignedDraft ? QStringLiteral("A.\n\nb\n\nC.") : QStringLiteral("A.\n\n…\n\nC."));
    }
}

TEST(RefinePass, NothingTranslatedFailsAndKeepsTheDraft) {
    Fixture f;
    f.engine->setResponder([](const FakeInferenceEngine::Request&) {
        // A blank reply to each request loses all the parts. The pass must then fail rather than
        // fill every gap from the draft, which would mark an unchanged draft as refined.
        return FakeInferenceEngine::Reply::text(QStringLiteral("\n"));
    });
    f.model.setSourceText(QStringLiteral("A.\n\nB."));
    f.model.adoptTranslation(QStringLiteral("a\n\nb"), false, true);
    EXPECT_FALSE(awaitTask(RefinePass::transcript(
        &f.model, {QStringLiteral("A."), QStringLiteral("B.")}, &f.coordinator)));
    EXPECT_EQ(f.model.translatedText(), QStringLiteral("a\n\nb"));
    EXPECT_FALSE(f.model.isRefined());
    EXPECT_FALSE(f.model.isRefining());
}

TEST(RefinePass, CancelledPassWaitsForItsTurnThenFails) {
    Fixture f;
    f.model.setSourceText(QStringLiteral("Hello."));
    const auto holder = f.hold();
    std::stop_source stop;
    // Stopped before the pass even starts, yet the pass still queues behind the holder and gives
    // up when its turn comes.
    stop.request_stop();
    auto task = RefinePass::transcript(&f.model, {QStringLiteral("Hello.")}, &f.coordinator, {},
                                       stop.get_token());
    EXPECT_TRUE(f.model.isRefining()) << "still waiting for the turn";
    // The timer fires from the event loop, so the gate cannot open before the test waits on the
    // task.
    QTimer::singleShot(0, [&] { f.release(); });
    EXPECT_FALSE(awaitTask(std::move(task)));
    EXPECT_TRUE(f.engine->requests().empty());
    // No request was made, but the pass did get its turn, and ending that turn unloads the engine.
    EXPECT_EQ(f.engine->unloadCount(), 1);
    EXPECT_FALSE(f.coordinator.busy());
    EXPECT_EQ(f.model.error(), refineFailed);
}

TEST(RefinePass, ResultForAModelThatMovedOnIsNotTaken) {
    Fixture f;
    f.model.setSourceText(QStringLiteral("Hello."));
    const auto holder = f.hold();
    auto task = RefinePass::transcript(&f.model, {QStringLiteral("Hello.")}, &f.coordinator);
    f.model.setTarget(lang("de")); // a reset: the refine's token is stale
    QTimer::singleShot(0, [&] { f.release(); });
    EXPECT_FALSE(awaitTask(std::move(task)));
    // The text was asked for in French and the model now wants German, so the answer must not be
    // shown.
    EXPECT_TRUE(f.model.translatedText().isEmpty());
    EXPECT_FALSE(f.model.isRefined());
}

TEST(RefinePass, BriefingKeepsItsMarkdownAndIsNotAligned) {
    Fixture f;
    f.model.setSourceText(QStringLiteral("## Summary\n\n- first\n- second"));
    // A briefing is given no paragraph list; the pass takes its parts from the model's source
    // text.
    EXPECT_TRUE(awaitTask(RefinePass::briefing(&f.model, &f.coordinator)));
    // The heading and list marks and the line breaks are carried over, with the blank line after
    // the heading and none between the items. Only the words go through the engine's answer.
    EXPECT_EQ(f.model.translatedText(), QStringLiteral("## SUMMARY\n\n- FIRST\n- SECOND"));
    EXPECT_TRUE(f.model.isRefined());
    EXPECT_FALSE(f.model.isParagraphAligned());
    EXPECT_EQ(f.engine->unloadCount(), 1);

    // With no source text the pass returns false and leaves the model idle.
    TranslationModel empty(lang("en"), lang("fr"), false);
    EXPECT_FALSE(awaitTask(RefinePass::briefing(&empty, &f.coordinator)));
    EXPECT_FALSE(empty.isRefining());

    EngineCoordinator none(nullptr);
    TranslationModel briefing(lang("en"), lang("fr"), false);
    briefing.setSourceText(QStringLiteral("- x"));
    EXPECT_FALSE(awaitTask(RefinePass::briefing(&briefing, &none)));
    // Briefings have their own message, distinct from the transcript's.
    EXPECT_EQ(briefing.error(), briefingFailed);
}

TEST(RefinePass, MessagesComeFromTheGivenTexts) {
    TranslationModel model(lang("en"), lang("fr"), false);
    model.setSourceText(QStringLiteral("Hello."));
    TranslationTexts texts;
    // Wrapping the key in brackets proves that the message went through localize and that the key
    // is the English sentence itself.
    texts.localize = [](const QString& key) { return QStringLiteral("<") + key + u'>'; };
    EngineCoordinator none(nullptr);
    awaitTask(RefinePass::transcript(&model, {QStringLiteral("Hello.")}, &none, texts));
    EXPECT_EQ(model.error(), u'<' + refineFailed + u'>');
}
