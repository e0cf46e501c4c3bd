// The session library: its one account of the records in memory, and its
// close at the end of the process.
#include "KRSession/SessionLibrary.h"
#include "KRTestSupport.h"

#include <KRCore/Futures.h>
#include <KRPersistence/FileSessionStore.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kr::session {
namespace {

QString sessionTitle(Date) {
    return QStringLiteral("Session");
}

class SessionLibraryTest : public ::testing::Test {
protected:
    std::unique_ptr<SessionStoring> fileStore() const {
        return std::make_unique<FileSessionStore>(dir.filePath(QStringLiteral("Sessions")),
                                                  dir.filePath(QStringLiteral("Recordings")));
    }
    std::unique_ptr<SessionLibrary> open() const {
        return std::make_unique<SessionLibrary>(
            SessionLibrary::StoreChoice{fileStore(), false, std::nullopt}, &sessionTitle);
    }
    Session record(double date, const QString& title, bool pending = false) const {
        return Session{.id = newUuid(), .date = Date{date}, .title = title, .isPending = pending};
    }

    QTemporaryDir dir;
};

// A change whose record is not in memory waits for its read on the store's
// actor; the end of the process no longer runs the event loop that would
// bring it back, so closing takes it and hands the change over before the
// writer and the actor are flushed.
TEST_F(SessionLibraryTest, AChangeWaitingForItsReadWhenTheLibraryClosesReachesTheStore) {
    const Session kept = record(100, QStringLiteral("Before"));
    const Session left = record(200, QStringLiteral("Recording"), true);
    fileStore()->save(kept);
    fileStore()->save(left);
    {
        const auto library = open();
        ASSERT_FALSE(library->record(kept.id)) << "only what is needed is in memory";
        library->change(kept.id, [](Session& r) {
            r.translatedTranscript = QStringLiteral("Refined");
            r.translatedTranscriptRefined = true;
            return true;
        });
        library->pending().briefingTranslated(QStringLiteral("Traduit"), true);
        library->close();
        EXPECT_TRUE(library->isClosed());
    }
    const auto store = fileStore();
    const auto changed = store->session(kept.id);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->translatedTranscriptRefined) << "the change waiting for its read";
    EXPECT_EQ(changed->translatedTranscript, QStringLiteral("Refined"));
    const auto pending = store->session(left.id);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->translatedBriefings.at(QStringLiteral("auto")), QStringLiteral("Traduit"))
        << "the pending session's write";
}

// The pending session's record is held once, by the pending session: a
// change made through the library is the pending session's record, and the
// row follows it.
TEST_F(SessionLibraryTest, ThePendingRecordIsHeldOnceByThePendingSession) {
    const Session left = record(200, QStringLiteral("Recording"), true);
    fileStore()->save(left);
    const auto library = open();
    ASSERT_EQ(library->pending().id(), left.id);
    ASSERT_TRUE(library->record(left.id));
    EXPECT_EQ(*library->record(left.id), *library->pending().record());
    int rowChanges = 0;
    QObject::connect(library.get(), &SessionLibrary::rowsChanged, [&] { ++rowChanges; });

    EXPECT_TRUE(library->rename(left.id, QStringLiteral("Named")));
    EXPECT_EQ(library->pending().record()->title, QStringLiteral("Named"));
    EXPECT_EQ(*library->record(left.id), *library->pending().record());
    ASSERT_TRUE(library->pendingRow());
    EXPECT_EQ(library->pendingRow()->title, QStringLiteral("Named"));
    EXPECT_GE(rowChanges, 1);
    EXPECT_TRUE(library->isWriting(left.id));

    QFuture<void> settled = library->settled();
    ASSERT_TRUE(test::processEventsUntil([&] { return settled.isFinished(); }));
    EXPECT_FALSE(library->isWriting(left.id));
    const auto stored = waitForResult(
        library->onStore([id = left.id](SessionStoring& store) { return store.session(id); }));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, QStringLiteral("Named"));
}

} // namespace
} // namespace kr::session
