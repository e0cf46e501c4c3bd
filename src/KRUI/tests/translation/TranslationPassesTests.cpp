// Translation refine passes through the application's engine coordinator, and
// the texts translation passes show in the interface language.
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRCore/Messages.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/RefinePass.h"
#include "KRTranslation/TranslationModel.h"
#include "translation/InterfaceTranslationTexts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::EngineCoordinator;
using kr::test::FakeInferenceEngine;

namespace {

// Answers a refine request by finding each "[[n]]" marker and putting the line after it in upper
// case under the same number: "[[1]]\nOne.\n[[2]]\nTwo." becomes "[[1]]\nONE.\n[[2]]\nTWO.".
// Everything else in the prompt is ignored, and a part is read only up to its first line break.
FakeInferenceEngine::Reply upperParts(const FakeInferenceEngine::Request& request) {
    static const QRegularExpression part(QStringLiteral("\\[\\[(\\d+)\\]\\]\\n([^\\n]*)"));
    QStringList out;
    auto it = part.globalMatch(request.user);
    while (it.hasNext()) {
        const auto m = it.next();
        out << QStringLiteral("[[%1]]\n%2").arg(m.captured(1), m.captured(2).toUpper());
    }
    return FakeInferenceEngine::Reply::text(out.join(u'\n'));
}

} // namespace

TEST(TranslationRefineThroughTheCoordinator, EveryPassLeavesTheEngineUnloadedAndTheGateFree) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(upperParts);
    EngineCoordinator coordinator(engine);
    TranslationModel model(TranslationLanguage(QStringLiteral("en")),
                           TranslationLanguage(QStringLiteral("fr")), false);
    model.setSourceText(QStringLiteral("One.\n\nTwo."));

    // The coroutine below holds references to this flag, the paragraphs and the model, so they are
    // declared before the task and have to outlive it.
    bool accepted = false;
    const QStringList paragraphs{QStringLiteral("One."), QStringLiteral("Two.")};
    auto task = coordinator.refineTask(
        [&model, &paragraphs, &coordinator, &accepted](std::stop_token stop) -> QCoro::Task<void> {
            // The pass gets the stop token the coordinator gave the task, so a cancelled refine
            // reaches the pass as well.
            auto pass = RefinePass::transcript(&model, paragraphs, &coordinator,
                                               kr::ui::interfaceTranslationTexts(), stop);
            accepted = co_await std::move(pass);
        });
    // The refine counts as in flight as soon as the task is made, before the event loop has had a
    // turn.
    EXPECT_EQ(coordinator.refinesInFlight(), 1);
    kr::test::settle();
    ASSERT_TRUE(task.isFinished());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(model.translatedText(), QStringLiteral("ONE.\n\nTWO."));
    // Two paragraphs but one unload: the engine is released once for the pass, not once for each
    // part.
    EXPECT_EQ(engine->unloadCount(), 1);
    EXPECT_FALSE(coordinator.busy());
    EXPECT_EQ(coordinator.refinesInFlight(), 0);

    // A failing engine: the same unload and release, and the message.
    engine->setResponder([](const FakeInferenceEngine::Request&) {
        return FakeInferenceEngine::Reply::failing(
            std::make_exception_ptr(std::runtime_error("broken")));
    });
    model.setSourceText(QStringLiteral("Three."));
    // This pass is launched directly and not through refineTask(), so the unload and the free gate
    // must come from the pass and the coordinator's gate, without the task around them.
    auto failed = kr::test::launch(RefinePass::transcript(
        &model, {QStringLiteral("Three.")}, &coordinator, kr::ui::interfaceTranslationTexts()));
    kr::test::settle();
    ASSERT_TRUE(failed->done);
    // The failure arrives as a false result and not as an exception; the thrown "broken" does not
    // appear in the model's message either.
    EXPECT_FALSE(*failed->value);
    EXPECT_EQ(engine->unloadCount(), 2);
    EXPECT_FALSE(coordinator.busy());
    EXPECT_EQ(model.error(),
              QStringLiteral("Couldn't refine the translation. Choose Refine to try again."));
}

// A coordinator may be made with a null engine. The pass must then still finish, with false and an
// error in the model, and must not leave the gate taken.
TEST(TranslationRefineThroughTheCoordinator, WithoutAnEngineThePassFailsAtOnce) {
    EngineCoordinator coordinator(nullptr);
    TranslationModel model(TranslationLanguage(QStringLiteral("en")),
                           TranslationLanguage(QStringLiteral("fr")), false);
    model.setSourceText(QStringLiteral("- item"));
    auto pass = kr::test::launch(RefinePass::briefing(&model, &coordinator));
    kr::test::settle();
    ASSERT_TRUE(pass->done);
    EXPECT_FALSE(*pass->value);
    EXPECT_TRUE(model.error().has_value());
    EXPECT_FALSE(coordinator.busy());
}

TEST(TranslationPassTexts, EveryLanguageHasEveryTextWithItsPlaceholders) {
    for (const char* code : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        const kr::MessageTable table(QString::fromLatin1(code));
        for (const QString& key : TranslationTexts::keys()) {
            const QString text = table.lookup(key);
            // A text equal to its key counts as untranslated.
            EXPECT_NE(text, key) << code << ": " << key.toStdString();
            // Checks presence in both directions: a text may neither lose a placeholder of its key
            // nor gain one the key does not have.
            for (const char* placeholder : {"%1", "%2"})
                EXPECT_EQ(text.contains(QString::fromLatin1(placeholder)),
                          key.contains(QString::fromLatin1(placeholder)))
                    << code << ": " << key.toStdString();
        }
    }
}
