/*
 * Checks what InferenceEngine's default methods do, how a TextStream ends, and that the fake
 * engine behaves as scripted. MinimalEngine implements only the plain two-string generate, so text
 * returned by the richer calls must have passed through it. The stream tests either hold the
 * producer's queue themselves or script the fake, then read with collect or next. The way a stream
 * ends decides the outcome: finishing gives the joined text, an error or a stop request throws,
 * and dropping the last handle cancels the producer.
 */
#include "AwaitTask.h"
#include "FakeInferenceEngine.h"
#include "KRCore/Cancellation.h"
#include "KRInference/InferenceEngine.h"

#include <gtest/gtest.h>

using namespace kr;
using kr::test::FakeInferenceEngine;

namespace {

// An engine that implements only what it must and relies on every default.
class MinimalEngine : public InferenceEngine {
public:
    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> unload() override { co_return; }
    // The queue is filled and closed before the stream is returned, so readers find buffered
    // pieces and then the end. Declaring this overload hides the inherited ones of the same name,
    // which is why the using declaration below brings them back.
    TextStream generate(const QString& system, const QString& user) override {
        calls.push_back({system, user});
        TextStream::Queue q;
        for (const QString& p : pieces)
            q.yield(p);
        if (error)
            q.finish(error);
        else
            q.finish();
        return TextStream(q);
    }
    using InferenceEngine::generate;
    using InferenceEngine::generateText;

    QStringList pieces;
    // Null means a normal finish. When set, the stream fails only after the pieces have been
    // queued.
    std::exception_ptr error;
    std::vector<std::pair<QString, QString>> calls;
};

} // namespace

TEST(ContextMessage, JoinsWithABlankLineAndTrimsNothing) {
    // The separator is added even when one side is empty, so the result here starts with the blank
    // line.
    EXPECT_EQ(ContextMessage::joined(QString(), QStringLiteral("task")),
              QStringLiteral("\n\ntask"));
    EXPECT_EQ(ContextMessage::joined(QStringLiteral("ctx"), QString()), QStringLiteral("ctx\n\n"));
    // The newline that ends the context is kept and followed by the two of the separator, which
    // makes three in a row.
    EXPECT_EQ(ContextMessage::joined(QStringLiteral(" a \n"), QStringLiteral(" b")),
              QStringLiteral(" a \n\n\n b"));
}

TEST(InferenceEngineDefaults, FallBackToTheUncappedJoinedRequest) {
    MinimalEngine e;
    e.pieces = {QStringLiteral("Hel"), QStringLiteral("lo")};
    // Calls go through the base type, as ordinary callers make them, so the defaults are reached
    // by virtual dispatch.
    InferenceEngine& engine = e;
    // The limit of 5 has nowhere to go, because MinimalEngine's generate has no such parameter;
    // the call falls back to the request without a cap.
    EXPECT_EQ(
        kr::test::awaitTask(collect(engine.generate(QStringLiteral("s"), QStringLiteral("u"), 5))),
        QStringLiteral("Hello"));
    EXPECT_EQ(kr::test::awaitTask(engine.generateText(QStringLiteral("s"), QStringLiteral("u"), 5)),
              QStringLiteral("Hello"));
    EXPECT_EQ(kr::test::awaitTask(collect(engine.generate(
                  QStringLiteral("s"), QStringLiteral("ctx"), QStringLiteral("t")))),
              QStringLiteral("Hello"));
    EXPECT_EQ(kr::test::awaitTask(engine.generateLabel(QStringLiteral("s"), QStringLiteral("u"))),
              QStringLiteral("Hello"));
    EXPECT_EQ(kr::test::awaitTask(engine.generateText(QStringLiteral("s"), QStringLiteral("ctx"),
                                                      QStringLiteral("t"))),
              QStringLiteral("Hello"));
    // One recorded call for each of the five requests above. Entries 2 and 4 are the two that
    // passed a separate context, so their user text must be the joined form.
    ASSERT_EQ(e.calls.size(), 5u);
    EXPECT_EQ(e.calls[2].second, QStringLiteral("ctx\n\nt"));
    EXPECT_EQ(e.calls[4].second, QStringLiteral("ctx\n\nt"));
}

TEST(InferenceEngineDefaults, CollectingAnEmptyStreamGivesTheEmptyString) {
    MinimalEngine e;
    // A stream that ends without a piece is a valid empty answer, not an error.
    EXPECT_EQ(kr::test::awaitTask(e.generateText(QStringLiteral("s"), QStringLiteral("u"))),
              QString());
}

TEST(InferenceEngineDefaults, CollectingAFailedStreamThrowsAndKeepsNoText) {
    MinimalEngine e;
    e.pieces = {QStringLiteral("a"), QStringLiteral("b")};
    e.error = std::make_exception_ptr(std::runtime_error("runtime"));
    // Both "a" and "b" are queued before the failure, yet the caller gets only the exception and
    // no partial text.
    EXPECT_THROW(kr::test::awaitTask(e.generateText(QStringLiteral("s"), QStringLiteral("u"))),
                 std::runtime_error);
    EXPECT_THROW(kr::test::awaitTask(e.generateLabel(QStringLiteral("s"), QStringLiteral("u"))),
                 std::runtime_error);
}

TEST(TextStream, DroppingTheLastHandleCancelsTheGeneration) {
    TextStream::Queue producer;
    std::optional<QueueTermination> ended;
    producer.setOnTermination([&](QueueTermination how) { ended = how; });
    {
        TextStream consumer(producer);
        // A second handle to the same stream. Both go out of scope together at the closing brace,
        // and that is when the producer must be told.
        TextStream copy = consumer;
        producer.yield(QStringLiteral("piece"));
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, QueueTermination::cancelled);
    // After cancellation yield returns false, which tells a producer that its piece was not
    // accepted.
    EXPECT_FALSE(producer.yield(QStringLiteral("late")));
}

TEST(TextStream, AStreamReadToItsEndIsNotCancelled) {
    TextStream::Queue producer;
    std::optional<QueueTermination> ended;
    producer.setOnTermination([&](QueueTermination how) { ended = how; });
    producer.yield(QStringLiteral("x"));
    producer.finish();
    { EXPECT_EQ(kr::test::awaitTask(collect(TextStream(producer))), QStringLiteral("x")); }
    // The temporary stream is gone by now, but dropping a handle after the end must not turn a
    // finished stream into a cancelled one.
    EXPECT_EQ(ended, QueueTermination::finished);
}

TEST(FakeEngine, ReleasesPiecesByTheTicksOfItsClock) {
    FakeInferenceEngine engine;
    FakeInferenceEngine::Reply reply;
    // The second number is the tick at which a piece is released, counted from the request: "a" at
    // once, "b" at 2, "c" at 5.
    reply.pieces = {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 5}};
    engine.script(reply);
    TextStream s = engine.generate(QStringLiteral("s"), QStringLiteral("u"));
    EXPECT_EQ(s.queue().bufferedCount(), 1u);
    engine.advance(2);
    EXPECT_EQ(s.queue().bufferedCount(), 2u);
    EXPECT_FALSE(s.isEnded());
    EXPECT_EQ(engine.activeCount(), 1);
    // Brings the clock to 2 + 3 = 5, which releases "c", and with the last piece out the stream
    // ends.
    engine.advance(3);
    EXPECT_TRUE(s.isEnded());
    // Nothing was read until now, so ending the stream has to leave its buffered pieces readable.
    EXPECT_EQ(kr::test::awaitTask(collect(s)), QStringLiteral("abc"));
    EXPECT_EQ(engine.activeCount(), 0);
}

TEST(FakeEngine, AConsumerThatStopsReadingCancelsItsRequest) {
    FakeInferenceEngine engine;
    FakeInferenceEngine::Reply endless;
    endless.pieces = {{QStringLiteral("first"), 0}};
    endless.endless = true;
    // Scripted replies are used in the order they were added: the first request gets the endless
    // one, the second gets "second".
    engine.script(endless);
    engine.script(QStringLiteral("second"));
    QString firstPiece;
    // The stream lives inside this coroutine and is destroyed when it returns after one piece;
    // that cancels the request. Capturing by reference works because awaitTask finishes before the
    // lambda and the locals go away.
    kr::test::awaitTask([&]() -> QCoro::Task<void> {
        TextStream s = engine.generate(QStringLiteral("s"), QStringLiteral("u"));
        auto piece = co_await s.next();
        firstPiece = piece.value_or(QString());
    }());
    EXPECT_EQ(
        kr::test::awaitTask(collect(engine.generate(QStringLiteral("s"), QStringLiteral("v")))),
        QStringLiteral("second"));
    const auto r = engine.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].cancelled);
    EXPECT_FALSE(r[1].cancelled);
    EXPECT_EQ(engine.activeCount(), 0);
}

TEST(TextStream, AStopRequestWhileWaitingCancelsTheGeneration) {
    FakeInferenceEngine engine;
    FakeInferenceEngine::Reply endless;
    endless.pieces = {{QStringLiteral("partial"), 0}};
    endless.endless = true;
    engine.script(endless);
    std::stop_source stop;
    auto reading =
        collect(engine.generate(QStringLiteral("s"), QStringLiteral("u")), stop.get_token());
    stop.request_stop();
    // The stop ends the wait with CancellationError, so the piece that had already arrived is not
    // handed back as if it were a full answer.
    EXPECT_THROW(kr::test::awaitTask(std::move(reading)), CancellationError);
    ASSERT_EQ(engine.requests().size(), 1u);
    EXPECT_TRUE(engine.requests()[0].cancelled);
    EXPECT_EQ(engine.activeCount(), 0);
}

TEST(FakeEngine, RecordsEveryKindOfRequestAndInjectsErrors) {
    FakeInferenceEngine engine;
    // Builds the reply from the request itself, so the upper-cased text proves which user text
    // reached the engine.
    engine.setResponder([](const FakeInferenceEngine::Request& r) {
        return FakeInferenceEngine::Reply::text(r.user.toUpper());
    });
    // Applies to one load only: the first throws and the second succeeds. The load count of 2
    // below includes the failed attempt.
    engine.failNextLoad(std::make_exception_ptr(std::runtime_error("no model")));
    EXPECT_THROW(kr::test::awaitTask(engine.load()), std::runtime_error);
    kr::test::awaitTask(engine.load());
    InferenceEngine& e = engine;
    EXPECT_EQ(kr::test::awaitTask(e.generateText(QStringLiteral("s"), QStringLiteral("cap"), 2048)),
              QStringLiteral("CAP"));
    EXPECT_EQ(kr::test::awaitTask(e.generateLabel(QStringLiteral("s"), QStringLiteral("label"))),
              QStringLiteral("LABEL"));
    kr::test::awaitTask(
        collect(e.generate(QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("t"))));
    kr::test::awaitTask(e.unload());
    const auto r = engine.requests();
    // Loads and unloads are counted separately and do not appear among the requests.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, FakeInferenceEngine::Kind::generateTextCapped);
    EXPECT_EQ(r[0].maxTokens, 2048);
    EXPECT_EQ(r[1].kind, FakeInferenceEngine::Kind::label);
    EXPECT_EQ(r[2].user, QStringLiteral("c\n\nt"));
    EXPECT_EQ(engine.loadCount(), 2);
    EXPECT_EQ(engine.unloadCount(), 1);
}
