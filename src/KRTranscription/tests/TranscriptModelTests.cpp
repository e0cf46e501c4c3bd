#include "KRCore/Cancellation.h"
#include "KRCore/SerialExecutor.h"
#include "KRTranscription/Futures.h"
#include "KRTranscription/TranscriptSpan.h"
#include "ScriptedTranscriber.h"

#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

using namespace kr::transcription;

TEST(TranscriptSpan, EqualityComparesCanonicalTextTimesAndConfidence) {
    const TranscriptSpan composed(QStringLiteral("caf\u00e9"), 1, 2);
    const TranscriptSpan decomposed(QStringLiteral("cafe\u0301"), 1, 2);
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, TranscriptSpan(QStringLiteral("caf\u00e9"), 1, 2, 0.5f));
    EXPECT_EQ(TranscriptSpan("a", 1, 2, 0.5f), TranscriptSpan("a", 1, 2, 0.5f));
    EXPECT_NE(TranscriptSpan("a", 1, 2, 0.5f), TranscriptSpan("a", 1, 2, 0.25f));
    EXPECT_NE(composed, TranscriptSpan(QStringLiteral("caf\u00e9"), 1, 2.5));
    EXPECT_NE(composed, TranscriptSpan(QStringLiteral("cafe"), 1, 2));
}

TEST(TranscriptUpdate, EqualityComparesTimesAndSpansInOrder) {
    const TranscriptUpdate u(1, {{"a", 1, 2}, {"b", 2, 3}}, 2);
    EXPECT_EQ(u, TranscriptUpdate(1, {{"a", 1, 2}, {"b", 2, 3}}, 2));
    EXPECT_NE(u, TranscriptUpdate(1, {{"b", 2, 3}, {"a", 1, 2}}, 2));
    EXPECT_NE(u, TranscriptUpdate(1, {{"a", 1, 2}, {"b", 2, 3}}, 3));
    EXPECT_NE(u, TranscriptUpdate(0, {{"a", 1, 2}, {"b", 2, 3}}, 2));
}

TEST(TranscriptionError, KindsAndDescriptions) {
    const auto load = TranscriptionError::modelLoadFailed("no weights");
    EXPECT_EQ(load.kind(), TranscriptionError::Kind::modelLoadFailed);
    EXPECT_EQ(load.description(), "no weights");
    EXPECT_STREQ(load.what(), "model load failed: no weights");
    EXPECT_EQ(TranscriptionError::modelNotLoaded().kind(),
              TranscriptionError::Kind::modelNotLoaded);
    EXPECT_TRUE(TranscriptionError::modelNotLoaded().description().isEmpty());
    EXPECT_NE(load, TranscriptionError::transcriptionFailed("no weights"));
}

TEST(Transcriber, EngineWithoutLanguageAnswersNone) {
    kr::test::LanguageBlindTranscriber engine;
    EXPECT_EQ(waitForResult(engine.detectedLanguage()), std::nullopt);
}

// Callers tell recognizer failures from cancellation by type; a future made on an
// executor must hand over the thrown exception itself, not a wrapper of it.
TEST(Futures, ExceptionsCrossTheExecutorUnwrapped) {
    kr::SerialExecutor executor;
    auto failing = runOnExecutor(
        executor, []() -> int { throw TranscriptionError::transcriptionFailed("decoder"); });
    try {
        waitForResult(failing);
        FAIL() << "no error";
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.description(), "decoder");
    }
    auto cancelled = runOnExecutor(executor, [] { throw kr::CancellationError(); });
    EXPECT_THROW(waitForResult(cancelled), kr::CancellationError);
    EXPECT_EQ(waitForResult(runOnExecutor(executor, [] { return 7; })), 7);

    // A plain QtConcurrent job wraps what it throws; waiting unwraps it.
    QThreadPool pool;
    auto wrapped = QtConcurrent::run(&pool, []() -> int { throw kr::CancellationError(); });
    EXPECT_THROW(waitForResult(wrapped), kr::CancellationError);
}

TEST(Futures, AbandonedFutureIsAFailureNotAResult) {
    QFuture<int> abandoned;
    {
        QPromise<int> promise;
        abandoned = promise.future();
        promise.start();
    } // destroyed unfinished: cancelled without a result
    EXPECT_THROW(waitForResult(abandoned), TranscriptionError);
}
