#include "AwaitTask.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRUI/InsightViewModel.h"
#include "TinyModels.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {
// Sentences of the tiny model's alphabet; its tokenizer has almost no merges,
// so every character is a token.
QString transcriptOf(qsizetype characters) {
    const QString sentence = QStringLiteral("xq zk vj qx kz jv xq zk. ");
    QString t;
    while (t.size() < characters)
        t += sentence;
    return t.left(characters);
}
} // namespace

TEST(InsightViewModelWithTheLocalEngine, AThreeChunkTranscriptIsDraftedAndMergedToCompletion) {
    // The application's 40,000-character chunks scaled down twentyfold: every
    // character is a token here, and attention over 40,000 positions on the
    // tiny model would take minutes per request.
    const qsizetype chunkChars = 2000;
    kr::test::ScratchFolder folder;
    ASSERT_TRUE(
        kr::test::writeTinyModel(folder.path() / "insight", "--seed 3 --tied 0 --max-positions " +
                                                                std::to_string(chunkChars + 4096)));
    LocalInferenceEngine::Options options;
    options.threads = 1;
    options.seed = 7;
    auto engine =
        std::make_shared<LocalInferenceEngine>(folder.path() / "insight", std::nullopt, options);
    EngineCoordinator coordinator(engine);
    InsightViewModel model(engine, chunkChars);
    model.setCoordinator(&coordinator);
    model.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::summary}; });
    std::vector<QString> progress;
    QObject::connect(&model, &InsightViewModel::progressChanged,
                     [&] { progress.push_back(model.progress()); });
    int completions = 0;
    model.setOnComplete([&](const QString& kind, const QString&) {
        EXPECT_EQ(kind, "auto");
        ++completions;
    });

    kr::test::awaitTask(model.generate(transcriptOf(chunkChars * 3), RecordingType::meeting, "en"));

    EXPECT_FALSE(model.error()) << model.error().value_or(QString()).toStdString();
    EXPECT_TRUE(model.output().startsWith("## Summary\n\n"));
    // Every chunk was drafted, then the drafts were merged into one summary.
    for (const QString& step :
         {QStringLiteral("Summary: part 1 of 3…"), QStringLiteral("Summary: part 3 of 3…")})
        EXPECT_NE(std::find(progress.begin(), progress.end(), step), progress.end());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(engine->isLoaded());
    EXPECT_EQ(engine->runningCount(), 0);
    EXPECT_FALSE(coordinator.busy());
    EXPECT_FALSE(model.isGenerating());
}
