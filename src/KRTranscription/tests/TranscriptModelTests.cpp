/*
 * Compares transcript value types field by field, then checks how waitForAnswer turns finished,
 * failed and abandoned futures into a value or a thrown TranscriptionError. The equality tests
 * vary one aspect at a time, so the failing line tells which one the comparison got wrong. No
 * model or audio is involved, and the tests share no state.
 */
#include "KRCore/Cancellation.h"
#include "KRCore/Futures.h"
#include "KRTranscription/Transcriber.h"
#include "KRTranscription/TranscriptSpan.h"
#include "ScriptedTranscriber.h"

#include <QPromise>
#include <gtest/gtest.h>

using namespace kr::transcription;

TEST(TranscriptSpan, EqualityComparesCanonicalTextTimesAndConfidence) {
    // Both literals read the same, but the first has four code units and the second five (e plus
    // combining U+0301), so a plain QString comparison would call them different.
    const TranscriptSpan composed(QStringLiteral("caf\u00e9"), 1, 2);
    const TranscriptSpan decomposed(QStringLiteral("cafe\u0301"), 1, 2);
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, TranscriptSpan(QStringLiteral("caf\u00e9"), 1, 2, 0.5f));
    EXPECT_EQ(TranscriptSpan("a", 1, 2, 0.5f), TranscriptSpan("a", 1, 2, 0.5f));
    EXPECT_NE(TranscriptSpan("a", 1, 2, 0.5f), TranscriptSpan("a", 1, 2, 0.25f));
    EXPECT_NE(composed, TranscriptSpan(QStringLiteral("caf\u00e9"), 1, 2.5));
    // Canonical equivalence does not drop the accent: without it the text is another one.
    EXPECT_NE(composed, TranscriptSpan(QStringLiteral("cafe"), 1, 2));
}

TEST(TranscriptUpdate, EqualityComparesTimesAndSpansInOrder) {
    const TranscriptUpdate u(1, {{"a", 1, 2}, {"b", 2, 3}}, 2);
    EXPECT_EQ(u, TranscriptUpdate(1, {{"a", 1, 2}, {"b", 2, 3}}, 2));
    // The same two spans swapped: order counts, not just the set of spans.
    EXPECT_NE(u, TranscriptUpdate(1, {{"b", 2, 3}, {"a", 1, 2}}, 2));
    EXPECT_NE(u, TranscriptUpdate(1, {{"a", 1, 2}, {"b", 2, 3}}, 3));
    EXPECT_NE(u, TranscriptUpdate(0, {{"a", 1, 2}, {"b", 2, 3}}, 2));
}

TEST(TranscriptionError, KindsAndDescriptions) {
    const auto load = TranscriptionError::modelLoadFailed("no weights");
    EXPECT_EQ(load.kind(), TranscriptionError::Kind::modelLoadFailed);
    EXPECT_EQ(load.description(), "no weights");
    // what() puts the kind before the text, while description() returns the bare text.
    EXPECT_STREQ(load.what(), "model load failed: no weights");
    EXPECT_EQ(TranscriptionError::modelNotLoaded().kind(),
              TranscriptionError::Kind::modelNotLoaded);
    EXPECT_TRUE(TranscriptionError::modelNotLoaded().description().isEmpty());
    // Equal text is not enough; the kind takes part in the comparison.
    EXPECT_NE(load, TranscriptionError::transcriptionFailed("no weights"));
}

TEST(Transcriber, EngineWithoutLanguageAnswersNone) {
    kr::test::LanguageBlindTranscriber engine;
    EXPECT_EQ(waitForAnswer(engine.detectedLanguage()), std::nullopt);
}

// The streaming transcriber counts failures and stops quietly on cancellation:
// an engine that drops a request must land on the failure side.
TEST(Transcriber, AnEngineThatDropsARequestHasFailedIt) {
    QFuture<int> abandoned;
    {
        QPromise<int> promise;
        abandoned = promise.future();
        promise.start();
    } // destroyed unfinished: cancelled without a result
    EXPECT_THROW(waitForAnswer(abandoned), TranscriptionError);

    const auto failing = kr::failedFuture<int>(
        std::make_exception_ptr(TranscriptionError::transcriptionFailed("decoder")));
    try {
        waitForAnswer(failing);
        FAIL() << "no error";
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.description(), "decoder");
    }
    EXPECT_EQ(waitForAnswer(kr::readyFuture(7)), 7);
}
