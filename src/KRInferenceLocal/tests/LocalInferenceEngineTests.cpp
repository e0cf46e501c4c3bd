/*
 * Runs LocalInferenceEngine on tiny models in a scratch folder and checks what each request did,
 * judging by its record as well as its text. A test builds its own engine, starts requests as
 * tasks or streams, waits for them with awaitTask, then reads lastRequest(), loadCount() or
 * runningCount(). The engine writes on its own thread, so tests that cancel do it from the
 * engine's callbacks and use semaphores to fix the order of events. Where two texts are compared,
 * both engines get the same seed, so a difference can only come from the feature under test.
 */
#include "AwaitTask.h"
#include "KRCore/Cancellation.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/Tokenizer.h"
#include "KRTestSupport.h"
#include "LocalTestSupport.h"

#include <QCoroFuture>
#include <gtest/gtest.h>
#include <semaphore>

using kr::LocalInferenceEngine;
using kr::TextStream;
using Outcome = LocalInferenceEngine::RequestRecord::Outcome;

namespace {

// The last two values are the four tokens of context that seed each draw and the 30 tournament
// layers.
const kr::TextWatermark testMark{1, kr::test::testWatermarkKey, 4, 30};

// One thread and a fixed seed make a run repeatable. The tests that compare the texts of two
// engines rest on this.
LocalInferenceEngine::Options seeded(std::uint64_t seed = 42) {
    LocalInferenceEngine::Options o;
    o.threads = 1;
    o.seed = seed;
    return o;
}

// A transcript of about `tokens` tokens for the tiny tokenizer, which has
// almost no merges: one token per character.
QString transcript(int tokens) {
    QString t;
    const QString words = QStringLiteral("xq zk vj ");
    // Whole groups of nine characters are added until the length is reached, then the surplus is
    // cut: for 1300 the loop stops at 1305 characters and left() drops five.
    while (t.size() < tokens)
        t += words;
    return t.left(tokens);
}

// Reads a stream to its end; the error it ends with is rethrown.
QCoro::Task<QString> readAll(TextStream stream) {
    // The stream is taken by value, so the coroutine holds its own handle while it is suspended
    // and the caller may pass a temporary. An empty optional from next() is the normal end.
    QString text;
    while (auto piece = co_await stream.next())
        text += *piece;
    co_return text;
}

// The models are written once for the whole suite and shared by its tests, which must therefore
// leave both folders as they are. "insight" serves ordinary requests; "plain" has no chat template
// and serves the test of that error.
class LocalEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new kr::test::ScratchFolder();
        ASSERT_TRUE(kr::test::writeTinyModel(folder_->path() / "insight", "--seed 3 --tied 0"));
        ASSERT_TRUE(
            kr::test::writeTinyModel(folder_->path() / "plain", "--chat-template none --tied 0"));
    }
    static void TearDownTestSuite() { delete folder_; }

    static std::filesystem::path model() { return folder_->path() / "insight"; }
    // Counts a prompt independently of the engine, by applying the model's chat template to the
    // same messages. An empty system text adds no message at all, so it costs no template tokens
    // either.
    static std::size_t promptTokens(const QString& system, const QString& user) {
        const auto tok = kr::neural::Tokenizer::loadFromFolder(model());
        std::vector<kr::neural::ChatMessage> m;
        if (!system.isEmpty())
            m.push_back({"system", system.toStdString()});
        m.push_back({"user", user.toStdString()});
        return tok.applyChatTemplate(m, {true, false}).size();
    }

    static inline kr::test::ScratchFolder* folder_ = nullptr;
};

} // namespace

TEST_F(LocalEngine, FirstRequestLoadsAndConcurrentLoadsLoadOnce) {
    LocalInferenceEngine engine(model(), testMark, seeded());
    EXPECT_FALSE(engine.isLoaded());
    // The lambda has a name because its coroutine reads the captures after a suspension; a
    // temporary lambda would be gone by then.
    auto both = [&]() -> QCoro::Task<void> {
        // Both loads are requested before either is awaited, so the second call can meet the first
        // one still at work. The count of 1 below shows that they shared one load.
        auto a = engine.load();
        auto b = engine.load();
        co_await std::move(a);
        co_await std::move(b);
    };
    kr::test::awaitTask(both());
    EXPECT_EQ(engine.loadCount(), 1);
    kr::test::awaitTask(engine.generateText(QStringLiteral("sys"), QStringLiteral("hello")));
    EXPECT_EQ(engine.loadCount(), 1);
    EXPECT_EQ(engine.lastRequest().outcome, Outcome::finished);

    // No load() here: the request itself has to bring the model in, and it does so for labels as
    // well as for texts.
    LocalInferenceEngine lazy(model(), std::nullopt, seeded());
    kr::test::awaitTask(lazy.generateLabel(QStringLiteral("sys"), QStringLiteral("title")));
    EXPECT_TRUE(lazy.isLoaded());
    EXPECT_EQ(lazy.loadCount(), 1);
}

TEST_F(LocalEngine, TokenCapsFollowTheEntryPoint) {
    LocalInferenceEngine engine(model(), testMark, seeded(7));
    kr::test::awaitTask(engine.generateText(QString(), QStringLiteral("repeat"), 3));
    EXPECT_LE(engine.lastRequest().generatedTokens, 3);
    // A cap of 0 is a valid request: the stream ends normally without a single token, rather than
    // meaning "no limit".
    kr::test::awaitTask(readAll(engine.generate(QString(), QStringLiteral("repeat"), 0)));
    EXPECT_EQ(engine.lastRequest().generatedTokens, 0);
    kr::test::awaitTask(engine.generateLabel(QString(), QStringLiteral("label")));
    // generateLabel takes no cap from the caller, so the bound checked here is the entry point's
    // own.
    EXPECT_LE(engine.lastRequest().generatedTokens, 512);
}

TEST_F(LocalEngine, AReplyThatStopsAtItsCapSaysItWasCutOff) {
    LocalInferenceEngine engine(model(), std::nullopt, seeded(7));
    for (const int cap : {1, 2, 4}) {
        // The handle is kept while a copy of it is read, because reachedTokenLimit() is asked only
        // after the stream has ended.
        const TextStream stream = engine.generate(QString(), QStringLiteral("repeat"), cap);
        kr::test::awaitTask(readAll(stream));
        const auto record = engine.lastRequest();
        ASSERT_EQ(record.outcome, Outcome::finished);
        // The tiny model rarely ends a reply this early; when it did, the
        // reply is whole.
        EXPECT_EQ(stream.reachedTokenLimit(), record.generatedTokens == cap) << cap;
    }
}

TEST_F(LocalEngine, ContextRequestsReuseThePrefixAndWriteTheSameText) {
    const QString system = QStringLiteral("You brief meetings.");
    const QString context = QStringLiteral("Transcript:\n") + transcript(1300);
    const QString first = QStringLiteral("Summarise.");
    const QString second = QStringLiteral("List the decisions.");
    // The expected length is counted on the joined message, since context and question reach the
    // model as one user message.
    const std::size_t secondPrompt =
        promptTokens(system, kr::ContextMessage::joined(context, second));

    LocalInferenceEngine reusing(model(), testMark, seeded(5));
    kr::test::awaitTask(reusing.generateText(system, context, first));
    // The first request finds nothing to reuse, but leaves its prefix behind for the second.
    EXPECT_EQ(reusing.lastRequest().reusedTokens, 0u);
    const QString reused = kr::test::awaitTask(reusing.generateText(system, context, second));
    const auto hit = reusing.lastRequest();
    EXPECT_EQ(hit.outcome, Outcome::finished);
    EXPECT_EQ(hit.promptTokens, secondPrompt);
    // Prefixes are kept in whole steps of 512 tokens. The two prompts share their opening up to
    // the question, somewhat over 1300 tokens, so two steps fit and a third would need 1536.
    EXPECT_EQ(hit.reusedTokens, 1024u);
    EXPECT_EQ(hit.fedTokens, secondPrompt - 1024) << "only the positions after the prefix";

    // The same requests with the prefix thrown away in between: a request
    // without a context empties it, so the second context request misses.
    LocalInferenceEngine missing(model(), testMark, seeded(5));
    kr::test::awaitTask(missing.generateText(system, context, first));
    kr::test::awaitTask(missing.generateText(system, QStringLiteral("unrelated"), 2));
    const QString fresh = kr::test::awaitTask(missing.generateText(system, context, second));
    const auto miss = missing.lastRequest();
    EXPECT_EQ(miss.reusedTokens, 0u);
    EXPECT_EQ(miss.fedTokens, secondPrompt);
    // Reuse may save work but not change the reply. The texts also have to agree although one is
    // its engine's second request and the other its engine's third, so earlier requests must not
    // shift the draws.
    EXPECT_EQ(reused, fresh);
    EXPECT_EQ(hit.generatedTokens, miss.generatedTokens);
}

TEST_F(LocalEngine, PromptsUpToTwoStepsGoToTheIteratorWhole) {
    std::vector<std::size_t> starts;
    auto options = seeded();
    // The vector is declared before the engine, so it outlives the callback that writes to it. It
    // is read only after the request has been awaited.
    options.onPrefillStep = [&](std::size_t start) { starts.push_back(start); };
    LocalInferenceEngine engine(model(), std::nullopt, options);
    const QString system = QStringLiteral("s");
    // With an empty user text, only the template and the system message are left. Subtracting this
    // overhead lets the filler bring the prompt to an exact length, at one token for each x.
    const std::size_t overhead = promptTokens(system, QString());
    for (std::size_t length : {std::size_t(1024), std::size_t(1025)}) {
        const QString user = QString(static_cast<qsizetype>(length - overhead), QLatin1Char('x'));
        ASSERT_EQ(promptTokens(system, user), length);
        starts.clear();
        kr::test::awaitTask(engine.generateText(system, user, 1));
        // At 1024 tokens the engine feeds nothing itself. One token more makes it feed a single
        // step of 512 and leave 513 to the iterator. fedTokens covers both shares, so it equals
        // the prompt length in either case.
        EXPECT_EQ(starts.size(), length == 1024 ? 0u : 1u) << length;
        EXPECT_EQ(engine.lastRequest().fedTokens, length);
    }
}

TEST_F(LocalEngine, CancellingDuringPrefillEndsBeforeAnyText) {
    std::binary_semaphore streamReady(0);
    std::optional<TextStream> stream;
    int steps = 0;
    auto options = seeded();
    // The engine can reach its first step before generate() has returned and `stream` is assigned.
    // The semaphore holds it there until the handle exists; without it the callback could
    // dereference an empty optional.
    options.onPrefillStep = [&](std::size_t) {
        if (++steps == 1) {
            streamReady.acquire();
            stream->cancel();
        }
    };
    LocalInferenceEngine engine(model(), testMark, options);
    kr::test::awaitTask(engine.load());
    // The prompt is long enough for several prefill steps, so a cancellation in the first one has
    // later steps to prevent.
    stream = engine.generate(QString(), transcript(3000));
    streamReady.release();
    // Cancelling through the stream ends it quietly with no text. A stop token given to collect()
    // throws instead, as the next test shows.
    EXPECT_EQ(kr::test::awaitTask(readAll(*stream)), QString());
    // The reader can see the end of the stream before the engine has wound up the request, so the
    // record is read only once nothing is running.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return engine.runningCount() == 0; }));
    const auto record = engine.lastRequest();
    EXPECT_EQ(record.outcome, Outcome::cancelled);
    EXPECT_EQ(steps, 1) << "stopped at the next step";
    // The step in progress is still counted, hence 512 and not 0; the stop takes effect before the
    // next one.
    EXPECT_EQ(record.fedTokens, 512u);
    EXPECT_EQ(record.generatedTokens, 0);
}

TEST_F(LocalEngine, CancellingDuringDecodingNeverHandsBackPartialText) {
    // The reader gives up after the third token: cancellation, not the text
    // so far, whether it collects with a stop or drops the stream.
    std::stop_source stop;
    // The engine writes on its own thread: it waits at its first token until
    // the reader holds the stop, or a slow reader would see the stop only
    // after the engine had written on.
    std::binary_semaphore collecting(0);
    auto options = seeded(9);
    // The argument is the number of tokens generated so far, which lets the test stop at exactly
    // the third.
    options.onToken = [&](int generated) {
        if (generated == 1)
            collecting.acquire();
        if (generated == 3)
            stop.request_stop();
    };
    LocalInferenceEngine engine(model(), std::nullopt, options);
    const QString user = QStringLiteral("go on");
    // The cap of 2048 lies far beyond the third token, so the limit cannot be what ends the reply.
    auto collected = kr::collect(engine.generate(QString(), user, 2048), stop.get_token());
    collecting.release();
    EXPECT_THROW(kr::test::awaitTask(std::move(collected)), kr::CancellationError);
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return engine.runningCount() == 0; }));
    auto record = engine.lastRequest();
    EXPECT_EQ(record.outcome, Outcome::cancelled);
    EXPECT_EQ(record.generatedTokens, 3) << "stopped before the next token";

    // The stop here is the stream's own end: the engine ends it as cancelled.
    std::optional<TextStream> stream;
    std::binary_semaphore ready(0);
    // The gate is at the third token here, not the first: it only has to ensure that `stream` is
    // assigned before it is cancelled.
    options.onToken = [&](int generated) {
        if (generated == 3) {
            ready.acquire();
            stream->cancel();
        }
    };
    LocalInferenceEngine dropping(model(), std::nullopt, options);
    stream = dropping.generate(QString(), user, 2048);
    ready.release();
    // Nobody reads this stream. Waiting for the running count to reach zero is what shows that the
    // engine stopped by itself.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return dropping.runningCount() == 0; }));
    record = dropping.lastRequest();
    EXPECT_EQ(record.outcome, Outcome::cancelled);
    EXPECT_EQ(record.generatedTokens, 3);

    // Uncancelled, the same request writes on: the stops above cut it short.
    LocalInferenceEngine whole(model(), std::nullopt, seeded(9));
    kr::test::awaitTask(whole.generateText(QString(), user, 2048));
    // Without this check, a model that happened to end its reply after three tokens would let the
    // counts above pass for the wrong reason.
    EXPECT_GT(whole.lastRequest().generatedTokens, 3);
}

TEST_F(LocalEngine, UnloadWaitsForTheStreamAndGivesMemoryBack) {
    LocalInferenceEngine engine(model(), testMark, seeded(4));
    // The stream is left unread on purpose: the reply must run to its end and wait in the queue,
    // or unload() would never resume.
    TextStream stream = engine.generate(QString(), QStringLiteral("write"), 64);
    bool unloaded = false;
    bool streamEndedFirst = false;
    // The lambda outlives its coroutine: the coroutine reads its captures.
    auto unloadThenNote = [&]() -> QCoro::Task<void> {
        co_await engine.unload();
        // Noted straight after unload() resumes, before control returns to the event loop, so a
        // stream that ended only later would show up as false.
        streamEndedFirst = stream.queue().isEnded();
        unloaded = true;
    };
    auto unloading = unloadThenNote();
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return unloaded; }));
    EXPECT_TRUE(streamEndedFirst);
    EXPECT_EQ(engine.lastRequest().outcome, Outcome::finished);
    EXPECT_FALSE(engine.isLoaded());
    // The scratch pool is shared and not owned by this engine, so unloading has to empty it as
    // well as drop the model.
    EXPECT_EQ(kr::neural::ScratchPool::shared().retainedBytes(), 0u);
    kr::test::awaitTask(readAll(stream)); // the reply stays readable

    kr::test::awaitTask(engine.generateText(QString(), QStringLiteral("again"), 2));
    EXPECT_EQ(engine.loadCount(), 2) << "the next request loads again";
    kr::test::awaitTask(engine.unload());

    LocalInferenceEngine never(model(), testMark, seeded());
    // Unloading an engine that never loaded must finish without loading the model first.
    kr::test::awaitTask(never.unload());
    EXPECT_FALSE(never.isLoaded());
}

TEST_F(LocalEngine, AMissingFolderFailsTheRequestAndTheNextOneRetries) {
    kr::test::ScratchFolder place;
    const auto folder = place.path() / "insight";
    LocalInferenceEngine engine(folder, testMark, seeded());
    // The scratch folder exists but has no "insight" in it yet, so the load inside the request
    // fails, and the error reaches the caller.
    EXPECT_ANY_THROW(kr::test::awaitTask(engine.generateText(QString(), QStringLiteral("hi"))));
    EXPECT_FALSE(engine.isLoaded());
    EXPECT_EQ(engine.lastRequest().outcome, Outcome::failed);
    // The model is written to the path the same engine already holds. The second request succeeds
    // only if the engine did not remember the failed load.
    ASSERT_TRUE(kr::test::writeTinyModel(folder));
    kr::test::awaitTask(engine.generateText(QString(), QStringLiteral("hi")));
    EXPECT_TRUE(engine.isLoaded());
    EXPECT_EQ(engine.lastRequest().outcome, Outcome::finished);
}

TEST_F(LocalEngine, AFolderWithoutChatTemplateLoadsAndFailsEachRequest) {
    LocalInferenceEngine engine(folder_->path() / "plain", testMark, seeded());
    kr::test::awaitTask(engine.load());
    EXPECT_TRUE(engine.isLoaded());
    // A try block is used because the error's code is checked as well as its type. ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        kr::test::awaitTask(engine.generateLabel(QString(), QStringLiteral("hi")));
        ADD_FAILURE() << "no error";
    } catch (const kr::neural::TokenizerError& e) {
        EXPECT_EQ(e.code(), kr::neural::TokenizerErrorCode::MissingChatTemplate);
    }
    // Counted off right after the stream ended.
    EXPECT_TRUE(kr::test::processEventsUntil([&] { return engine.runningCount() == 0; }));
}

TEST_F(LocalEngine, WatermarkOnlyChangesBriefingRequests) {
    const QString system = QStringLiteral("sys");
    const QString user = QStringLiteral("Write the summary.");
    LocalInferenceEngine marked(model(), testMark, seeded(12));
    LocalInferenceEngine plain(model(), std::nullopt, seeded(12));
    // Labels and faithful requests never carry the watermark.
    EXPECT_EQ(kr::test::awaitTask(marked.generateLabel(system, user)),
              kr::test::awaitTask(plain.generateLabel(system, user)));
    // The explicit cap of 40 makes this a faithful request. The call without a cap further down is
    // the briefing request, and the only one expected to differ.
    EXPECT_EQ(kr::test::awaitTask(marked.generateText(system, user, 40)),
              kr::test::awaitTask(plain.generateText(system, user, 40)));
    const QString a = kr::test::awaitTask(marked.generateText(system, user));
    const QString b = kr::test::awaitTask(plain.generateText(system, user));
    // Very short replies can coincide with and without the watermark, so a difference is required
    // only if at least one of them passed eight tokens.
    if (marked.lastRequest().generatedTokens > 8 || plain.lastRequest().generatedTokens > 8) {
        EXPECT_NE(a, b);
    }
}
