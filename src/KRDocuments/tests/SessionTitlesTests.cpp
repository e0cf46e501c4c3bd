// The one title proposal: which sessions are named, what the model reads, and
// the turn it takes at the coordinator.
#include "AwaitTask.h"
#include "FakeInferenceEngine.h"
#include "KRDocuments/SessionTitles.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInference/TranscriptBriefer.h"
#include "KRPersistence/Session.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace kr;
using kr::test::awaitTask;
using kr::test::FakeInferenceEngine;

namespace {

// The default title is derived from the date, so the sessions and the calls to defaultTitle must
// share this one value. With the current time the two could differ and the session would count as
// renamed.
const Date started = Date::fromUnixSeconds(1736089467.25);

// Each call makes a new id, and all members not named here keep their defaults. Leaving out the
// spoken language means that only the transcript can tell the language.
Session session(QString title, QString transcript, std::optional<QString> spoken = std::nullopt) {
    return Session{.id = QUuid::createUuid(),
                   .date = started,
                   .title = std::move(title),
                   .transcript = std::move(transcript),
                   .spokenLanguage = std::move(spoken)};
}

} // namespace

TEST(SessionTitles, OnlyATranscribedSessionWithADefaultTitleIsNamed) {
    const QString transcript = QStringLiteral("We planned the next quarter.");
    const QString defaultTitle = SessionTitles::defaultTitle(started);
    const struct {
        const char* what;
        Session session;
        // Whether the model must receive a request at all, not just whether a title comes back.
        bool asked;
    } cases[] = {
        {"default title", session(defaultTitle, transcript), true},
        {"default title, spoken German", session(defaultTitle, transcript, QStringLiteral("de")),
         true},
        {"renamed by the user", session(QStringLiteral("Budget"), transcript), false},
        {"a default title with a space added", session(defaultTitle + u' ', transcript), false},
        {"no transcript", session(defaultTitle, QString()), false},
    };
    for (const auto& c : cases) {
        // A new engine for each case starts the request count at zero.
        auto engine = std::make_shared<FakeInferenceEngine>();
        // The reply carries quotation marks and a full stop, while the title expected below has
        // neither: propose tidies what the model answers.
        engine->script(QStringLiteral("\"Quarterly planning.\""));
        const std::optional<QString> title = awaitTask(SessionTitles::propose(c.session, engine));
        // This has to stop the test, because front() below needs a request to be there.
        ASSERT_EQ(engine->requests().size(), c.asked ? 1u : 0u) << c.what;
        if (!c.asked) {
            EXPECT_EQ(title, std::nullopt) << c.what;
            continue;
        }
        EXPECT_EQ(title, QStringLiteral("Quarterly planning")) << c.what;
        const QString user = engine->requests().front().user;
        EXPECT_TRUE(user.contains(transcript)) << c.what;
        // The expected language comes from the same function for both cases, with and without a
        // spoken language, so the check is that its directive reaches the prompt.
        const TranslationLanguage language =
            TranscriptBriefer::outputLanguage(c.session.spokenLanguage, transcript);
        EXPECT_TRUE(user.contains(TranscriptBriefer::languageDirective(language))) << c.what;
    }
    // The typed null selects the form of propose that takes an engine, not the one that takes a
    // coordinator.
    EXPECT_EQ(awaitTask(SessionTitles::propose(session(defaultTitle, transcript),
                                               std::shared_ptr<InferenceEngine>())),
              std::nullopt)
        << "no engine";
}

TEST(SessionTitles, TheCoordinatorsTurnEndsWithAnUnloadAndOnlyWhenAsked) {
    auto engine = std::make_shared<FakeInferenceEngine>();
    engine->script(QStringLiteral("Quarterly planning"));
    EngineCoordinator coordinator(engine);
    const QString transcript = QStringLiteral("We planned the next quarter.");

    // The renamed session goes first, so the unload count is still zero and the one scripted reply
    // is left for the second call.
    EXPECT_EQ(awaitTask(SessionTitles::propose(session(QStringLiteral("Budget"), transcript),
                                               &coordinator)),
              std::nullopt);
    EXPECT_EQ(engine->unloadCount(), 0) << "a renamed session takes no turn";

    EXPECT_EQ(awaitTask(SessionTitles::propose(
                  session(SessionTitles::defaultTitle(started), transcript), &coordinator)),
              QStringLiteral("Quarterly planning"));
    // One unload for one turn; the next two checks make sure the turn was also given back and no
    // title task is left behind.
    EXPECT_EQ(engine->unloadCount(), 1);
    EXPECT_FALSE(coordinator.busy());
    EXPECT_EQ(coordinator.titleTaskCount(), 0u);

    // A coordinator without an engine gives no title, even for a session that qualifies.
    EngineCoordinator none(nullptr);
    EXPECT_EQ(awaitTask(SessionTitles::propose(
                  session(SessionTitles::defaultTitle(started), transcript), &none)),
              std::nullopt);
}
