/*
 * Checks how PendingSessionWriter hands a recording's snapshots to the store: without blocking its
 * owner, one at a time, with newer snapshots replacing queued ones and later writes cut down to
 * what changed. The fixture puts a gated store in front of a real one on disk. A test closes the
 * gate to hold a write inside the store, hands over more, opens it and flushes, then compares the
 * writes that reached the gate, the events that came back and the record finally stored. Events
 * need this thread's event loop, so tests wait for them separately from the flush.
 */
#include "GatedStore.h"
#include "KRSession/PendingSessionWriter.h"
#include "SessionChangeCases.h"

#include <KRCore/Futures.h>
#include <KRPersistence/ModelContainer.h>
#include <KRPersistence/ObjectSessionStore.h>
#include <KRTestSupport.h>
#include <QCoroFuture>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace kr;
using kr::session::PendingSessionWriter;
using kr::session::PendingSessionWritten;

namespace {

// Each test gets its own directory, store and session identifier. The members' order matters: they
// are destroyed in reverse, so the writer goes first and can still write what it has queued while
// the container and the directory exist.
class PendingSessionWriterTest : public ::testing::Test {
protected:
    PendingSessionWriterTest() {
        auto gated = std::make_unique<test::GatedStore>(std::make_unique<ObjectSessionStore>(
            container, dir.filePath(QStringLiteral("Recordings")), QStringLiteral("local"),
            dir.filePath(QStringLiteral("Sessions"))));
        // Kept as a plain pointer before ownership moves on, so that tests can work the gate; it
        // is valid as long as the shared store lives.
        store = gated.get();
        shared = std::make_shared<SharedSessionStore>(std::move(gated));
        writer = std::make_unique<PendingSessionWriter>(shared);
    }

    // A pending session of the given transcript, as a recording's snapshot
    // would leave it.
    Session pending(const QString& transcript, double duration = 10) const {
        return Session{.id = id,
                       .date = Date{100},
                       .title = QStringLiteral("Session"),
                       .transcript = transcript,
                       .audioFileName = QStringLiteral("rec.wav"),
                       .duration = duration,
                       .paragraphStarts = {0},
                       .isPending = true,
                       .spokenLanguage = QStringLiteral("en")};
    }
    std::optional<Session> stored() { return shared->lock()->session(id); }
    void flush() { waitForResult(writer->flush()); }
    // The events that have arrived so far.
    std::vector<PendingSessionWritten> events() {
        std::vector<PendingSessionWritten> out;
        // Takes what is buffered without waiting, so an event still on its way is missed, and a
        // second call returns only what came since.
        while (auto e = writer->events().tryNext())
            out.push_back(std::move(*e));
        return out;
    }

    QTemporaryDir dir;
    SessionModelContainer container{dir.filePath(QStringLiteral("KestrelRoom.store")), false};
    test::GatedStore* store = nullptr;
    std::shared_ptr<SharedSessionStore> shared;
    std::unique_ptr<PendingSessionWriter> writer;
    const QUuid id = newUuid();
};

} // namespace

TEST_F(PendingSessionWriterTest, WriteReturnsWhileTheStoreIsBlocked) {
    store->close();
    writer->write(pending(QStringLiteral("First words.")));
    ASSERT_TRUE(store->waitUntilEntered(1));
    // The write waits at the gate; the owner already went on.
    EXPECT_TRUE(store->writes().empty());
    EXPECT_EQ(writer->id(), id);
    store->open();
    flush();
    EXPECT_EQ(stored()->transcript, QStringLiteral("First words."));
}

TEST_F(PendingSessionWriterTest, ASnapshotTakenDuringAWriteReplacesTheQueuedOne) {
    store->close();
    const auto first = writer->write(pending(QStringLiteral("One."), 1));
    // The first write must be inside the store before the next is handed over; otherwise it could
    // itself be replaced in the queue and the count of two writes would not hold.
    ASSERT_TRUE(store->waitUntilEntered(1));
    writer->write(pending(QStringLiteral("One. Two."), 2));
    const auto third = writer->write(pending(QStringLiteral("One. Two. Three."), 3));
    store->open();
    flush();
    const auto writes = store->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].record.duration, 1);
    EXPECT_FALSE(writes[0].changes) << "the first write of a session is whole";
    EXPECT_EQ(writes[1].record.duration, 3);
    ASSERT_TRUE(writes[1].changes);
    // The changes are measured from the last record written, "One.", and not from the replaced
    // second snapshot, which would have left only " Three." as the tail.
    EXPECT_EQ(writes[1].changes->tail, QStringLiteral(" Two. Three."));
    EXPECT_EQ(stored()->transcript, QStringLiteral("One. Two. Three."));
    // Three snapshots give two events: the replaced one reports nothing, so the sequences seen are
    // the first and the third.
    ASSERT_TRUE(test::processEventsUntil([&] { return writer->events().bufferedCount() == 2; }));
    const auto seen = events();
    EXPECT_EQ(seen[0].sequence, first);
    EXPECT_EQ(seen[1].sequence, third);
}

TEST_F(PendingSessionWriterTest, OnlyTheChangedColumnsAreWritten) {
    // Called here for the number of cases only; the loop builds each case again with an identifier
    // of its own, so that its first write is a whole one.
    const size_t count = test::sessionChangeCases(QUuid()).size();
    for (size_t i = 0; i < count; ++i) {
        const QUuid session = newUuid();
        const auto c = test::sessionChangeCases(session)[i];
        SCOPED_TRACE(c.name);
        const size_t before = store->writes().size();
        writer->write(c.stored);
        // Without this flush the next record could replace the stored one in the queue, and there
        // would be no earlier write to compare it with.
        flush();
        writer->write(c.next);
        flush();
        const auto writes = store->writes();
        // A record the store already holds as it is is not written again.
        ASSERT_EQ(writes.size() - before, c.expected.isEmpty() ? 1u : 2u);
        EXPECT_FALSE(writes[before].changes);
        if (!c.expected.isEmpty()) {
            ASSERT_TRUE(writes.back().changes);
            EXPECT_EQ(*writes.back().changes, c.expected);
        }
    }
}

TEST_F(PendingSessionWriterTest, ATranscriptHoldingU0000GetsOnlyItsNewParagraphsWritten) {
    // A long transcript with a U+0000 in its first paragraph, as a recognizer
    // might once have left one in an older session.
    QString text = QStringLiteral("Opening") + QChar(0) + QStringLiteral(" words.");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("\n\nParagraph %1 of what was said.").arg(i);
    writer->write(pending(text, 60));
    flush();
    const QString added = QStringLiteral("\n\nThe newest paragraph.");
    writer->write(pending(text + added, 75));
    flush();

    const auto writes = store->writes();
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_TRUE(writes[1].changes);
    ASSERT_TRUE(writes[1].changes->splicesTranscript());
    // What reaches the store of the transcript is the new paragraph's bytes,
    // not the text's.
    EXPECT_EQ(writes[1].changes->tail, added);
    // The kept length counts UTF-8 bytes of the old text, with the U+0000 as one of them. The
    // first paragraph alone is 7 + 1 + 7 = 15 bytes; a count that ended at the null character
    // would stop at 7.
    EXPECT_EQ(writes[1].changes->keptBytes, (text).toUtf8().size());
    EXPECT_EQ(stored()->transcript, text + added);
}

TEST_F(PendingSessionWriterTest, AFailedWriteIsReportedAndTheNextOneIsWhole) {
    writer->write(pending(QStringLiteral("One.")));
    flush();
    store->failWrites(StoreWriteError::notWritten);
    writer->write(pending(QStringLiteral("One. Two.")));
    flush();
    store->failWrites(std::nullopt);
    writer->write(pending(QStringLiteral("One. Two. Three.")));
    flush();
    const auto writes = store->writes();
    ASSERT_EQ(writes.size(), 3u);
    // The failed write was still sent as changes against "One.". After the failure the writer does
    // not build on either record, so the third write carries the whole session and needs nothing
    // from the second.
    EXPECT_TRUE(writes[1].changes);
    EXPECT_FALSE(writes[2].changes);
    ASSERT_TRUE(test::processEventsUntil([&] { return writer->events().bufferedCount() == 3; }));
    const auto seen = events();
    EXPECT_FALSE(seen[0].outcome);
    EXPECT_EQ(seen[1].outcome, StoreWriteError::notWritten);
    EXPECT_FALSE(seen[2].outcome);
    EXPECT_EQ(stored()->transcript, QStringLiteral("One. Two. Three."));
}

// What follows a write (the catch-up's resume point) moves on only when the
// store holds it.
TEST_F(PendingSessionWriterTest, AFlushSaysWhetherTheStoreHoldsTheSessionsLastRecord) {
    const auto holds = [&] {
        // The future is awaited by processing events rather than by blocking, so a result that
        // needs this thread's event loop can still arrive.
        const QFuture<bool> stored = writer->flushStored(id);
        EXPECT_TRUE(test::processEventsUntil([&] { return stored.isFinished(); }));
        return stored.result();
    };
    EXPECT_FALSE(holds()) << "nothing written yet";
    writer->write(pending(QStringLiteral("One.")));
    EXPECT_TRUE(holds());
    store->failWrites(StoreWriteError::notWritten);
    writer->write(pending(QStringLiteral("One. Two.")));
    // The store still has "One.", but the answer is about the last record handed over, and that
    // one was refused.
    EXPECT_FALSE(holds());
    store->failWrites(std::nullopt);
    writer->write(pending(QStringLiteral("One. Two. Three.")));
    EXPECT_TRUE(holds());
}

TEST_F(PendingSessionWriterTest, SaveEndsThePendingLifeAfterItsWrite) {
    writer->write(pending(QStringLiteral("Words.")));
    EXPECT_TRUE(writer->owns(id));
    flush();
    // With the gate closed the saved record cannot have been stored yet, so the check of the
    // identifier below shows that it goes when the write is handed over and not when it is done.
    store->close();
    Session saved = pending(QStringLiteral("Words."));
    saved.isPending = false;
    writer->write(saved);
    // The identifier goes at once; the write follows.
    EXPECT_FALSE(writer->id());
    store->open();
    flush();
    EXPECT_FALSE(stored()->isPending);
    ASSERT_TRUE(test::processEventsUntil([&] { return writer->events().bufferedCount() == 2; }));
    const auto seen = events();
    // Each event describes the record it wrote: the snapshot left the session pending, the save
    // did not.
    EXPECT_TRUE(seen[0].stillPending);
    EXPECT_FALSE(seen[1].stillPending);
    // A restored identifier is the writer's again.
    writer->setID(id);
    EXPECT_TRUE(writer->owns(id));
}

TEST_F(PendingSessionWriterTest, DestroyingTheWriterWritesWhatIsQueued) {
    store->close();
    writer->write(pending(QStringLiteral("One.")));
    writer->write(pending(QStringLiteral("One. Two."))); // waits, replacing nothing yet written
    // Destroying the writer blocks this thread until the queue is written, so another thread has
    // to open the gate; with the gate left closed, the reset below would not return.
    std::thread opener([this] {
        store->waitUntilEntered(1);
        store->open();
    });
    writer.reset();
    opener.join();
    // Readable after the writer is gone because the fixture holds the shared store too.
    EXPECT_EQ(stored()->transcript, QStringLiteral("One. Two."));
}

TEST_F(PendingSessionWriterTest, EventsArriveOnTheOwnerThread) {
    QThread* resumedOn = nullptr;
    std::optional<PendingSessionWritten> event;
    // Everything the coroutine uses comes in as a parameter and nothing is captured, so it does
    // not depend on the lambda object. The references must outlive the task, which the locals here
    // do.
    auto consume = [](const AsyncQueue<PendingSessionWritten>& events, QThread*& thread,
                      std::optional<PendingSessionWritten>& out) -> QCoro::Task<void> {
        out = co_await events.next();
        thread = QThread::currentThread();
    };
    // A QCoro task starts at once, so the consumer is already suspended on the empty queue when
    // the write is handed over, and the thread it records is the one the event resumed it on.
    auto waiting = consume(writer->events(), resumedOn, event);
    writer->write(pending(QStringLiteral("Words.")));
    test::run(std::move(waiting));
    ASSERT_TRUE(event);
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(event->id, id);
    EXPECT_FALSE(event->outcome);
    EXPECT_TRUE(event->stillPending);
    EXPECT_GE(event->seconds, 0);
}
