// A recording's way into the library's store: the pending session (and the
// library, for its own changes) hand its records to the pending session's writer, so the GUI
// thread never calls the store while a recording runs, however slow the store;
// what became of each write comes back as an event.
#include "../library/LibraryTestSupport.h"
#include "GatedStore.h"
#include "ThreadRecordingStore.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using namespace kr;
using namespace kr::ui;

namespace {

class PendingSessionWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto gate = std::make_unique<test::GatedStore>(folders.objectStore());
        gated = gate.get();
        auto threads = std::make_unique<test::ThreadRecordingStore>(std::move(gate));
        calls = threads.get();
        library = std::make_unique<LibraryViewModel>(std::move(threads), Date{1000});
        sink = &library->pending();
    }
    void TearDown() override { gated->open(); }

    static kr::session::SessionSnapshot snapshot(const QString& transcript, double duration) {
        return kr::session::SessionSnapshot{transcript, {0},      std::nullopt,
                                            Date{500},  duration, QStringLiteral("en")};
    }
    // The store calls the GUI thread made since `mark`.
    std::vector<const char*> guiThreadCalls(size_t mark) const {
        std::vector<const char*> out;
        for (const auto& call : calls->calls(mark)) {
            if (call.thread == QCoreApplication::instance()->thread())
                out.push_back(call.name);
        }
        return out;
    }
    Session stored(const QUuid& id) const {
        kr::test::settleLibrary(*library);
        return *kr::test::settledStore(*library).session(id);
    }

    test::LibraryFolders folders;
    test::GatedStore* gated = nullptr;
    test::ThreadRecordingStore* calls = nullptr;
    std::unique_ptr<LibraryViewModel> library;
    kr::session::PendingSession* sink = nullptr;
};

} // namespace

TEST_F(PendingSessionWritesTest, ARecordingNeverCallsTheStoreOnTheGUIThreadHoweverSlowItIs) {
    gated->close();
    const size_t mark = calls->mark();
    sink->recordingStarted();
    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("Held"), std::nullopt);
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("One"), 1), "meeting");
    ASSERT_TRUE(gated->waitUntilEntered(1)) << "the first write is stuck at the gate";
    QString transcript = QStringLiteral("One");
    for (int i = 2; i <= 6; ++i) {
        transcript += QStringLiteral(" and %1").arg(i);
        EXPECT_EQ(sink->recordingAdvanced(snapshot(transcript, i), "meeting"), id);
    }
    sink->transcriptTranslated({QString(), QStringLiteral("de"), QStringLiteral("Eins"), false});
    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("Summary"), "meeting");
    transcript += QStringLiteral(", end");
    EXPECT_EQ(sink->recordingEnded(snapshot(transcript, 7), "meeting"), id);
    EXPECT_EQ(library->sessions().front().duration, 7) << "the row shows the last snapshot";
    ASSERT_TRUE(library->session(id));
    EXPECT_EQ(library->session(id)->transcript, transcript) << "read from the held record";
    EXPECT_TRUE(library->isWriting(id));
    EXPECT_TRUE(guiThreadCalls(mark).empty())
        << guiThreadCalls(mark).size() << " calls, the first " << guiThreadCalls(mark).front();

    gated->open();
    const Session s = stored(id);
    EXPECT_EQ(s.transcript, transcript);
    EXPECT_EQ(s.duration, 7);
    EXPECT_EQ(s.briefings.at(QStringLiteral("auto")), QStringLiteral("Summary"));
    EXPECT_EQ(s.translatedTranscript, QStringLiteral("Eins"));
    EXPECT_TRUE(s.isPending);
    // The first write made the record whole; what queued behind it while the
    // gate was closed collapsed into one write of what changed.
    const auto writes = gated->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_FALSE(writes[0].changes);
    EXPECT_TRUE(writes[1].changes);
    EXPECT_TRUE(test::processEventsUntil([&] { return !library->isWriting(id); }))
        << "the library learns that its last write is done";
    EXPECT_TRUE(library->ok());
}

TEST_F(PendingSessionWritesTest, AFailedWriteIsReportedByItsEventAndTheNextWriteIsWhole) {
    sink->recordingStarted();
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("One"), 1), std::nullopt);
    kr::test::settleLibrary(*library);
    gated->failWrites(StoreWriteError::notWritten);
    const size_t mark = calls->mark();
    sink->recordingAdvanced(snapshot(QStringLiteral("One two"), 2), std::nullopt);
    EXPECT_TRUE(library->ok()) << "the outcome is not known yet";
    ASSERT_TRUE(test::processEventsUntil([&] { return !library->ok(); }));
    EXPECT_EQ(library->lastError(), LibraryError::writeFailed);
    EXPECT_EQ(kr::test::readSession(*library, id).value().transcript, QStringLiteral("One two"))
        << "the record the user sees stays held";
    EXPECT_TRUE(guiThreadCalls(mark).empty());

    gated->failWrites(std::nullopt);
    sink->recordingAdvanced(snapshot(QStringLiteral("One two three"), 3), std::nullopt);
    EXPECT_EQ(stored(id).transcript, QStringLiteral("One two three"));
    const auto writes = gated->writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_TRUE(writes[1].changes);
    EXPECT_FALSE(writes[2].changes) << "after a failure nothing is known of the stored version";
}

TEST_F(PendingSessionWritesTest, WhatBecameOfAWriteComesBackOnALaterTurnNeverInsideTheCall) {
    // However soon the writer is done, the library settles the record it
    // handed over before it learns the outcome: learnt inside the call, a
    // failed write would be settled as written. Failing writes are quick, and
    // many of them give the writer many chances to finish first.
    sink->recordingStarted();
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("Word"), 1), std::nullopt);
    gated->failWrites(StoreWriteError::notWritten);
    QString transcript = QStringLiteral("Word");
    for (int i = 2; i <= 300; ++i) {
        // The writer has just been busy, as during a recording.
        kr::test::settleLibrary(*library);
        transcript += QStringLiteral(" word");
        sink->recordingAdvanced(snapshot(transcript, i), std::nullopt);
        ASSERT_TRUE(library->isWriting(id)) << "write " << i << " came back inside the call";
    }
    EXPECT_TRUE(test::processEventsUntil([&] { return !library->isWriting(id); }));
    EXPECT_EQ(library->lastError(), LibraryError::writeFailed);
}

TEST_F(PendingSessionWritesTest, AStoreCallOfTheGUIThreadWaitsForTheWritesHandedOverBefore) {
    sink->recordingStarted();
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("Take"), 1), std::nullopt);
    sink->recordingEnded(snapshot(QStringLiteral("Take one"), 2), std::nullopt);
    kr::test::settleLibrary(*library);
    const int before = int(gated->writes().size());

    // Discard goes to the writer and is held at the gate; the purge that
    // follows must not run before it, or the discard's write would bring the
    // purged session back.
    gated->close();
    library->discardPending(id, Date{2000});
    EXPECT_FALSE(library->pendingSession());
    std::thread opener([&] {
        if (gated->waitUntilEntered(before + 1))
            gated->open();
    });
    library->purge({id});
    opener.join();
    EXPECT_FALSE(kr::test::settledStore(*library).session(id));
    EXPECT_TRUE(library->sessions().empty());
    EXPECT_TRUE(test::processEventsUntil([&] { return !library->isWriting(id); }));
    EXPECT_FALSE(library->session(id));
}
