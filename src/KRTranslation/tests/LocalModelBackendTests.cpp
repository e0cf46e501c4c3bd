// The local-model backend: its own engine, faithful requests, unloading when
// idle, and a real run on a tiny generated model.
#include "AwaitTask.h"
#include "FakeInferenceEngine.h"
#include "KRCore/Cancellation.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRTestSupport.h"
#include "KRTranslation/LocalModelBackend.h"
#include "KRTranslation/QwenTranslator.h"
#include "KRTranslation/TranslationError.h"
#include "TinyModels.h"
#include "TranslationTestSupport.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::awaitTask;
using kr::test::FakeInferenceEngine;
using kr::test::lang;
using kr::test::processEventsUntil;
using namespace std::chrono_literals;

namespace {

// Returns everything after the request's heading in upper case. The 9 is the length of "marker:"
// plus two line breaks, so the reply starts at the first [[1]]; brackets and digits have no upper
// case, so the markers survive and the reply can still be taken apart.
FakeInferenceEngine::Reply echoParts(const FakeInferenceEngine::Request& request) {
    // Answers "[[k]]\n<text>" with the same parts, reversed words.
    const qsizetype start = request.user.indexOf(QStringLiteral("marker:\n\n")) + 9;
    return FakeInferenceEngine::Reply::text(request.user.mid(start).toUpper());
}

} // namespace

TEST(LocalModelBackend, TranslatesEveryPairOfDifferentSupportedLanguages) {
    LocalModelBackend backend(std::make_shared<FakeInferenceEngine>());
    EXPECT_EQ(backend.availability(lang("ja"), lang("ko")), PairAvailability::installed);
    EXPECT_EQ(backend.availability(lang("ja"), lang("ja")), PairAvailability::unsupported);
    EXPECT_EQ(backend.availability(lang("xx"), lang("ja")), PairAvailability::unsupported);
    EXPECT_TRUE(backend.isUsable());
    EXPECT_TRUE(backend.takesUnknownSource());
}

TEST(LocalModelBackend, SendsFaithfulRequestsAndUnloadsWhenIdle) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->setResponder(echoParts);
    // The 30 ms is the idle time before the backend unloads the engine, kept short so that the
    // wait below ends quickly.
    LocalModelBackend backend(engine, 30ms);
    const QString out = awaitTask(backend.translate(
        QStringLiteral("## Agenda\n\n- budget"), TranslationLanguage::automatic(), lang("de"), {}));
    EXPECT_EQ(out, QStringLiteral("## AGENDA\n\n- BUDGET"));
    const auto requests = engine->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FakeInferenceEngine::Kind::generateCapped);
    EXPECT_EQ(requests[0].system, QwenTranslator::systemPrompt(lang("de")));
    // With an automatic source the prompt goes straight to "into German", and the text sent holds
    // no " from " of its own that could spoil the check.
    EXPECT_FALSE(requests[0].user.contains(QStringLiteral(" from "))) << "source unstated";
    // The order matters: no unload may have happened when the translation returns, and one must
    // follow while events are processed with no call active.
    EXPECT_EQ(engine->unloadCount(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return engine->unloadCount() == 1; }));
    EXPECT_EQ(backend.activeCount(), 0);
}

TEST(LocalModelBackend, ModelFailuresBecomeTranslationErrors) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->script(FakeInferenceEngine::Reply::failing(
        std::make_exception_ptr(LocalInferenceError(LocalInferenceError::Code::modelUnavailable))));
    LocalModelBackend backend(engine);
    // The error's code has to be read, so it is caught by hand; ADD_FAILURE keeps a call that
    // throws nothing from passing.
    try {
        awaitTask(backend.translate(QStringLiteral("Hello"), lang("en"), lang("fr"), {}));
        ADD_FAILURE() << "no error";
    } catch (const TranslationError& e) {
        EXPECT_EQ(e.code(), TranslationError::Code::modelFailed);
    }
    // A token stopped before the call must surface as CancellationError, not be turned into a
    // TranslationError as the engine's failure is.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(awaitTask(backend.translate(QStringLiteral("Hello"), lang("en"), lang("fr"),
                                             stop.get_token())),
                 CancellationError);
}

TEST(LocalModelBackend, RunsOnATinyGeneratedModel) {
    kr::test::ScratchFolder folder;
    const auto model = folder.path() / "insight";
    ASSERT_TRUE(kr::test::writeTinyModel(model, "--seed 5"));
    ASSERT_TRUE(LocalModelBackend::holdsModel(model));
    EXPECT_FALSE(LocalModelBackend::holdsModel(folder.path() / "missing"));
    auto backend = LocalModelBackend::forModelFolder(model);
    // The raw pointer owns nothing and is good only while the backend keeps its engine. The cast
    // asks for the real engine type, whose watermark, load state and last request the checks below
    // read.
    auto* engine = dynamic_cast<LocalInferenceEngine*>(backend->engine().get());
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->watermark()) << "translations carry no watermark";
    // The random model writes nonsense; what matters is that a request runs
    // through the engine and loads it.
    awaitTask(backend->translate(QStringLiteral("Good morning."), lang("en"), lang("fr"), {}));
    EXPECT_TRUE(engine->isLoaded());
    EXPECT_EQ(engine->lastRequest().outcome,
              LocalInferenceEngine::RequestRecord::Outcome::finished);
}
