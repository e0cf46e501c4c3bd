// The library's store calls run on its store actor: the GUI thread hands each
// over and goes on, the rows show the change at once, the store gets the
// changes in the order they were made, and what fails is still reported.
#include "GatedStore.h"
#include "LibraryTestSupport.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kr;
using namespace kr::ui;
using kr::test::GatedStore;
using kr::test::record;
using kr::test::settleLibrary;

namespace {

// Two sessions, newest first: b, a; a store whose writes wait at a gate.
class LibraryStoreCalls : public ::testing::Test {
protected:
    void SetUp() override {
        auto inner = folders.objectStore();
        inner->save(record(a, 10, "A", "alpha"));
        inner->save(record(b, 20, "B", "beta"));
        auto gate = std::make_unique<GatedStore>(std::move(inner));
        gated = gate.get();
        library = std::make_unique<LibraryViewModel>(std::move(gate), Date{100});
        library->setClock([] { return Date{500}; });
    }
    void TearDown() override {
        // A test that failed with the gate closed still ends.
        gated->open();
    }
    const SessionSummary& rowOf(const QUuid& id) const {
        for (const SessionSummary& r : library->sessions())
            if (r.id == id)
                return r;
        throw std::out_of_range("no row");
    }
    // The titles the store was handed for the session, in order.
    QStringList writtenTitles(const QUuid& id) const {
        QStringList titles;
        for (const GatedStore::Write& w : gated->writes())
            if (w.record.id == id)
                titles << w.record.title;
        return titles;
    }

    test::LibraryFolders folders;
    const QUuid a = newUuid(), b = newUuid();
    GatedStore* gated = nullptr;
    std::unique_ptr<LibraryViewModel> library;
};

} // namespace

TEST_F(LibraryStoreCalls, ChangesReturnAtOnceWhileTheStoreWaitsAndReachItInTheirOrder) {
    gated->close();
    // Each call returns while the store cannot write: none waits for it.
    EXPECT_TRUE(library->rename(a, QStringLiteral("First")));
    EXPECT_EQ(rowOf(a).title, QStringLiteral("First")) << "the row shows the title at once";
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return library->isWriting(a); }));
    ASSERT_TRUE(gated->waitUntilEntered(1));
    EXPECT_TRUE(library->rename(a, QStringLiteral("Second")));
    library->saveBriefing(a, QStringLiteral("auto"), QStringLiteral("Summary"));
    library->deleteSession(a);
    library->rename(b, QStringLiteral("B2"));
    EXPECT_EQ(rowOf(a).title, QStringLiteral("Second"));
    EXPECT_EQ(rowOf(a).deletedAt, Date{500});
    EXPECT_EQ(rowOf(b).title, QStringLiteral("B2"));
    // The event loop goes on turning while the store is held.
    kr::test::processEventsFor(50);
    EXPECT_EQ(rowOf(a).title, QStringLiteral("Second"));
    EXPECT_TRUE(gated->writes().empty());

    gated->open();
    ASSERT_TRUE(settleLibrary(*library));
    EXPECT_EQ(writtenTitles(a), (QStringList{"First", "Second", "Second", "Second"}))
        << "the rename, the second rename, the briefing, the deletion";
    const auto stored = kr::test::SettledStore(library->sessionLibrary()).session(a);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, QStringLiteral("Second"));
    EXPECT_EQ(stored->briefings.at(QStringLiteral("auto")), QStringLiteral("Summary"));
    EXPECT_EQ(stored->deletedAt, Date{500});
    EXPECT_EQ(kr::test::SettledStore(library->sessionLibrary()).session(b)->title,
              QStringLiteral("B2"));
    EXPECT_TRUE(library->ok());
    EXPECT_FALSE(library->isWriting(a));
}

TEST_F(LibraryStoreCalls, ARenameAfterASaveLandsAfterIt) {
    const QUuid live = kr::test::addSession(*library, QStringLiteral("Recorded"), std::nullopt,
                                            Date{50}, 5, {}, {}, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(settleLibrary(*library));
    gated->close();
    // Save goes to the pending session's writer, the rename to the store's
    // actor; the rename waits for the Save.
    std::optional<std::optional<StoreWriteError>> saved;
    library->keepPending(live, true, [&](std::optional<StoreWriteError> e) { saved = e; });
    EXPECT_TRUE(library->rename(live, QStringLiteral("Named")));
    ASSERT_TRUE(gated->waitUntilEntered(1));
    kr::test::processEventsFor(50);
    EXPECT_FALSE(saved) << "the Save's outcome waits for the store";
    EXPECT_EQ(rowOf(live).title, QStringLiteral("Named"));
    EXPECT_FALSE(rowOf(live).isPending);

    gated->open();
    ASSERT_TRUE(settleLibrary(*library));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);
    const auto writes = gated->writes();
    ASSERT_GE(writes.size(), 3u);
    const GatedStore::Write& save = writes[writes.size() - 2];
    const GatedStore::Write& rename = writes.back();
    EXPECT_FALSE(save.record.isPending);
    EXPECT_EQ(save.record.title, LibraryViewModel::defaultTitle(Date{50}));
    EXPECT_EQ(rename.record.title, QStringLiteral("Named"));
    const auto stored = kr::test::SettledStore(library->sessionLibrary()).session(live);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isPending);
    EXPECT_EQ(stored->title, QStringLiteral("Named"));
}

TEST_F(LibraryStoreCalls, AFailedStoreCallIsReportedWhenItComesBack) {
    QSignalSpy errors(library.get(), &LibraryViewModel::lastErrorChanged);
    const struct {
        const char* name;
        StoreWriteError error;
        LibraryError reported;
    } cases[] = {
        {"not written", StoreWriteError::notWritten, LibraryError::writeFailed},
        {"kept as a file", StoreWriteError::keptAsFile, LibraryError::writeKeptAsFile},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        gated->failWrites(k.error);
        gated->close();
        const int before = static_cast<int>(errors.size());
        EXPECT_TRUE(library->rename(a, QString::fromLatin1(k.name)));
        kr::test::processEventsFor(20);
        EXPECT_EQ(static_cast<int>(errors.size()), before) << "nothing is known yet";
        gated->open();
        ASSERT_TRUE(settleLibrary(*library));
        EXPECT_EQ(library->lastError(), k.reported);
        EXPECT_EQ(library->lastErrorMessage(), libraryErrorMessage(k.reported));
        EXPECT_EQ(static_cast<int>(errors.size()), before + 1);
        // The record the user sees stays held, so the next change builds on it.
        ASSERT_TRUE(library->session(a));
        EXPECT_EQ(library->session(a)->title, QString::fromLatin1(k.name));
        EXPECT_EQ(rowOf(a).title, QString::fromLatin1(k.name));
    }
    // A deletion that does not reach the store is reported too.
    gated->failWrites(StoreWriteError::notWritten);
    library->deleteSession(b);
    ASSERT_TRUE(settleLibrary(*library));
    EXPECT_EQ(library->lastError(), LibraryError::writeFailed);
}
