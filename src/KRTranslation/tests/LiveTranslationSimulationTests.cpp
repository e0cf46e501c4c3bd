// A live recording end to end without a window: a transcript grows word by
// word while the driver translates it with a slow, out-of-order backend and
// the live pane's periodic re-translation runs; at the end the tail is flushed
// and the local model refines the whole.
#include "AwaitTask.h"
#include "FakeInferenceEngine.h"
#include "FakeTranslationBackend.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTestSupport.h"
#include "KRTranslation/RefinePass.h"
#include "KRTranslation/TranslationDriver.h"
#include "KRTranslation/TranslationService.h"
#include "TranslationTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::awaitTask;
using kr::test::FakeInferenceEngine;
using kr::test::FakeTranslationBackend;
using kr::test::lang;
using kr::test::processEventsFor;
using kr::test::processEventsUntil;

namespace {

const QStringList paragraphs{
    QStringLiteral("Good morning everyone. Welcome to the weekly meeting of the team."),
    QStringLiteral("First we review the budget. Then we plan the launch! Questions come last?"),
    QStringLiteral("Thank you all for coming and see you next week"),
};

// What the fake system translation makes of a text: its words upper-cased,
// white space as it was.
QString systemTranslation(const QString& text) {
    return text.toUpper();
}

QString normalized(QString s) {
    s.replace(u'\n', u' ');
    return s.simplified();
}

} // namespace

TEST(LiveTranslationSimulation, GrowingTranscriptEndsInThreeAlignedRefinedParagraphs) {
    auto backend = std::make_shared<FakeTranslationBackend>();
    backend->setResponder([](const QString& text, const TranslationLanguage&,
                             const TranslationLanguage&) { return systemTranslation(text); });
    // Overlapping delays: answers take 1 to 12 ms, so the transcript keeps
    // changing while passes run, and batch answers come back in reverse.
    backend->setDelay(
        [](int call, const QString&) { return std::chrono::milliseconds(1 + (call * 7) % 12); });
    backend->setBatchReversed(true);
    auto service = std::make_shared<TranslationService>(
        std::vector<std::shared_ptr<TranslationBackend>>{backend},
        [](const QString&) { return std::optional<QString>(QStringLiteral("en")); });

    TranslationModel model(TranslationLanguage::automatic(), lang("fr"), true);
    TranslationDriver driver(&model, service);

    // The transcript arrives word by word; the last three words are not yet
    // committed, and a finished paragraph's end is known once the next begins.
    QStringList words;
    std::vector<int> paragraphOf;
    for (int p = 0; p < paragraphs.size(); ++p)
        for (const QString& w : paragraphs[p].split(u' ')) {
            words << w;
            paragraphOf.push_back(p);
        }
    QString text;
    std::vector<qsizetype> ends;
    int wordsFed = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0) {
            if (paragraphOf[i] != paragraphOf[i - 1]) {
                ends.push_back(text.size()); // ASCII text: characters are code units
                text += QStringLiteral("\n\n");
            } else {
                text += u' ';
            }
        }
        text += words[i];
        ++wordsFed;
        // The committed text stops three words short of the end.
        qsizetype committed = text.size();
        for (int back = 0, at = static_cast<int>(text.size()); back < 3 && at > 0; ++back) {
            at = static_cast<int>(
                text.lastIndexOf(QRegularExpression(QStringLiteral("\\s")), at - 1));
            committed = std::max(0, at);
        }
        model.setLiveSource(text, committed, ends);
        if (wordsFed % 4 == 0)
            model.retranslateRecentInBackground();
        processEventsFor(3);
    }
    model.setLiveSource(text, text.size(), ends);
    ASSERT_TRUE(processEventsUntil([&] { return !model.isTranslating(); }));

    // The recording ends: the uncommitted tail is translated too.
    model.flushIncrementalTail();
    ASSERT_TRUE(
        processEventsUntil([&] { return model.isFullyTranslated() && !model.isTranslating(); }));

    const QStringList draft = model.translatedText().split(QStringLiteral("\n\n"));
    ASSERT_EQ(draft.size(), 3) << model.translatedText().toStdString();
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(normalized(draft[p]), systemTranslation(paragraphs[p])) << p;
    EXPECT_TRUE(model.isParagraphAligned());
    EXPECT_GT(driver.passesStarted(), 5);
    EXPECT_EQ(backend->maxActiveCount(), 1) << "one pass at a time";

    // The local model refines the whole transcript, one paragraph per part.
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder([](const FakeInferenceEngine::Request& r) {
        static const QRegularExpression part(QStringLiteral("\\[\\[(\\d+)\\]\\]\\n([^\\n]*)"));
        QStringList out;
        auto it = part.globalMatch(r.user);
        while (it.hasNext()) {
            const auto m = it.next();
            out << QStringLiteral("[[%1]]\nFR: %2").arg(m.captured(1), m.captured(2));
        }
        return FakeInferenceEngine::Reply::inPieces(out);
    });
    EngineCoordinator coordinator(engine);
    ASSERT_TRUE(awaitTask(RefinePass::transcript(
        &model, model.sourceText().split(QStringLiteral("\n\n")), &coordinator)));

    const QStringList refined = model.translatedText().split(QStringLiteral("\n\n"));
    ASSERT_EQ(refined.size(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(refined[p], QStringLiteral("FR: ") + paragraphs[p]) << p;
    EXPECT_TRUE(model.isRefined());
    EXPECT_FALSE(model.isTranslating());
    EXPECT_FALSE(model.isRefining());
    EXPECT_EQ(engine->unloadCount(), 1) << "the engine is unloaded after the refine";
    EXPECT_FALSE(coordinator.busy()) << "the engine's gate is free";

    // Nothing further is pending: the driver stays quiet.
    processEventsFor(5);
    EXPECT_FALSE(model.isTranslating());
    EXPECT_EQ(model.translatedText().split(QStringLiteral("\n\n")).size(), 3);
}
