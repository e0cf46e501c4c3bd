// The pending session, adoption of orphaned recordings and the saves.
#include "LibraryTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::idsOf;
using kr::test::record;

namespace {

// Two stored sessions, dated 100 and 300, behind a store that counts its calls. Tests compare
// counter values before and after an action to tell whether the library touched the store.
class LibrarySavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto inner = folders.objectStore();
        inner->save(record(older, 100, "older"));
        inner->save(record(newer, 300, "newer"));
        // Wrapped only after the two saves, which therefore do not count.
        auto counting = std::make_unique<test::CountingStore>(std::move(inner));
        store = counting.get();
        model = std::make_unique<LibraryViewModel>(std::move(counting), Date{1000});
    }
    // The store once the library's writer wrote what it was handed.
    test::CountingStore& flushed() {
        // Counters and records are final only once the queued work is done, so both are to be read
        // through this method rather than through the pointer.
        kr::test::settleLibrary(*model);
        return *store;
    }
    // Goes past the counting wrapper, so the test's own look-ups do not change the read counter.
    // The session must exist, as the result is dereferenced unchecked.
    Session stored(const QUuid& id) { return *flushed().inner().session(id); }

    test::LibraryFolders folders;
    const QUuid older = newUuid(), newer = newUuid();
    // Owned by the model; set before ownership moves and valid while the model lives.
    test::CountingStore* store = nullptr;
    std::unique_ptr<LibraryViewModel> model;
};

} // namespace

TEST_F(LibrarySavesTest, APendingSessionIsListedFirstButNeitherShownNorSelected) {
    model->setSelection(older);
    model->setSelectedIDs({older});
    const QUuid id =
        kr::test::addSession(*model, QStringLiteral("Hello"), folders.recording("take 1.wav"),
                             Date{400}, 12.5, {0, 6}, {}, std::nullopt, QStringLiteral("en"), true);
    EXPECT_EQ(model->sessions().front().id, id);
    // A pending session is in the full list but not among the active ones, and adding it leaves
    // the user's selection on the older session.
    EXPECT_EQ(idsOf(model->activeSessions()), (std::vector<QUuid>{newer, older}));
    EXPECT_EQ(model->pendingSession()->id, id);
    EXPECT_EQ(model->selection(), older);
    EXPECT_EQ(model->selectedIDs(), QSet<QUuid>{older});

    const Session s = stored(id);
    EXPECT_EQ(s.title, LibraryViewModel::defaultTitle(Date{400}));
    EXPECT_EQ(s.audioFileName, QStringLiteral("take 1.wav"));
    EXPECT_TRUE(s.isPending);
    EXPECT_EQ(s.paragraphStarts, (std::vector<double>{0, 6}));
    EXPECT_EQ(s.spokenLanguage, QStringLiteral("en"));

    // Held while pending: snapshots are read from the cache.
    const int reads = flushed().reads;
    // No language is given here, which keeps the stored "en"; the later update that names "de"
    // replaces it.
    kr::test::updateRecording(*model, id, QStringLiteral("Hello there"), {0, 6, 11}, 20,
                              std::nullopt);
    EXPECT_EQ(flushed().reads, reads);
    EXPECT_EQ(stored(id).transcript, QStringLiteral("Hello there"));
    EXPECT_EQ(stored(id).spokenLanguage, QStringLiteral("en"));
    EXPECT_EQ(model->sessions().front().duration, 20);
    kr::test::updateRecording(*model, id, QStringLiteral("Hallo"), {0}, 21, QStringLiteral("de"));
    EXPECT_EQ(stored(id).spokenLanguage, QStringLiteral("de"));
    // An update for an unknown session has to pass without any effect or crash.
    kr::test::updateRecording(*model, newUuid(), QStringLiteral("x"), {}, 1, std::nullopt);
}

TEST_F(LibrarySavesTest, AnOrdinarySessionIsAddedSelected) {
    const QUuid id = kr::test::addSession(*model, QStringLiteral("t"), std::nullopt, Date{500}, 1,
                                          {}, {}, QStringLiteral("lecture"), std::nullopt, false);
    // Unlike a pending session, one that is added as finished takes over the selection at once.
    EXPECT_EQ(model->selection(), id);
    EXPECT_EQ(model->selectedIDs(), QSet<QUuid>{id});
    ASSERT_TRUE(model->selected());
    EXPECT_EQ(model->selected()->id, id);
    EXPECT_FALSE(model->selected()->audioFileName);
    EXPECT_EQ(model->selected()->detectedType, QStringLiteral("lecture"));
    EXPECT_FALSE(model->pendingSession());
}

TEST_F(LibrarySavesTest, KeepAndDiscardEndOnlyAPendingSession) {
    const QUuid kept = kr::test::addSession(*model, QString(), std::nullopt, Date{400}, 1, {}, {},
                                            std::nullopt, std::nullopt, true);
    // With nothing selected before, a wrong reaction would show up as a selection.
    model->keepPending(older); // not pending: nothing at all
    EXPECT_FALSE(model->selection());
    model->keepPending(kept);
    EXPECT_FALSE(stored(kept).isPending);
    // Keeping a session ends its pending state and selects it, so it ends up as if it had been
    // added as an ordinary one.
    EXPECT_EQ(model->selection(), kept);
    EXPECT_EQ(model->selectedIDs(), QSet<QUuid>{kept});
    EXPECT_EQ(idsOf(model->activeSessions()).front(), kept);

    const QUuid discarded = kr::test::addSession(*model, QString(), std::nullopt, Date{450}, 1, {},
                                                 {}, std::nullopt, std::nullopt, true);
    // Taken after the second session was added, so that its save is not mistaken for one made by
    // the repeated keep below.
    const int saves = flushed().saves;
    model->keepPending(kept); // a second Save does nothing
    EXPECT_EQ(flushed().saves, saves);
    model->discardPending(discarded, Date{2000});
    EXPECT_EQ(stored(discarded).deletedAt, Date{2000});
    EXPECT_FALSE(stored(discarded).isPending);
    EXPECT_EQ(idsOf(model->deletedSessions()), std::vector<QUuid>{discarded});
    EXPECT_FALSE(model->pendingSession());
    // A discard puts the session among the deleted ones with the given date, but it is not an
    // undoable delete and leaves the selection alone.
    EXPECT_FALSE(model->canUndoDelete());
    EXPECT_EQ(model->selection(), kept);
    model->discardPending(discarded, Date{3000}); // not pending any more
    // The second discard came with 3000; the date staying at 2000 shows that it was ignored.
    EXPECT_EQ(stored(discarded).deletedAt, Date{2000});
}

TEST_F(LibrarySavesTest, AnAdoptedRecordingLandsInRecentlyDeletedInDateOrder) {
    const struct {
        const char* name;
        double date;
        // Expected place in a list sorted newest first, here 300, 100. A recording dated 200 goes
        // to index 1 and one dated 50 to index 2; on a tie with 300 the new row comes after the
        // existing one, at index 1.
        size_t index;
    } cases[] = {
        {"between two rows", 200, 1},
        {"older than every row", 50, 2},
        {"newer than every row", 900, 0},
        {"dated like a row: after it", 300, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<QUuid> before = idsOf(model->sessions());
        const int reads = flushed().reads;
        model->adoptRecording(QStringLiteral("orphan.wav"), Date{k.date}, 33, Date{1000});
        const auto& rows = model->sessions();
        // Stops the test before the index below could run past the end of the list.
        ASSERT_EQ(rows.size(), before.size() + 1);
        const SessionSummary& adopted = rows[k.index];
        EXPECT_EQ(adopted.date, Date{k.date});
        EXPECT_EQ(adopted.deletedAt, Date{1000});
        EXPECT_EQ(adopted.audioFileName, QStringLiteral("orphan.wav"));
        EXPECT_EQ(adopted.title, LibraryViewModel::defaultTitle(Date{k.date}));
        EXPECT_FALSE(adopted.isPending);
        const Session s = stored(adopted.id);
        EXPECT_TRUE(s.transcript.isEmpty());
        EXPECT_EQ(s.duration, 33);
        EXPECT_FALSE(model->selection());
        // The row is built from the arguments alone; adopting a recording does not read any
        // session back from the store.
        EXPECT_EQ(flushed().reads, reads);
        // Takes the adopted row out again, so each case starts from the same two rows.
        model->purge({adopted.id});
    }
}

TEST_F(LibrarySavesTest, ABriefingTranslationStaysOnlyWhileItsTextDoes) {
    Session s = stored(older);
    s.briefings = {{"auto", "Summary"}, {"actions", "Do"}};
    s.translatedBriefings = {{"auto", "Zusammenfassung"}, {"actions", "Tun"}};
    s.translatedBriefingsRefined = {{"auto", true}, {"actions", false}};
    // Written past both the library and the counter, so the saves counted below are only those of
    // the calls under test.
    flushed().inner().save(s);

    const int saves = flushed().saves;
    // The same text again: it is saved, but the translation still fits and stays.
    model->saveBriefing(older, "auto", "Summary");
    EXPECT_EQ(flushed().saves, saves + 1); // written all the same
    EXPECT_EQ(stored(older).translatedBriefings, s.translatedBriefings);

    // A changed text makes the old translation wrong, so it goes together with its refined flag.
    // The entries under "actions" are independent and stay.
    model->saveBriefing(older, "auto", "A new summary");
    const Session after = stored(older);
    EXPECT_EQ(after.briefings.at("auto"), QStringLiteral("A new summary"));
    EXPECT_EQ(after.translatedBriefings, (TextMap{{"actions", "Tun"}}));
    EXPECT_EQ(after.translatedBriefingsRefined, (FlagMap{{"actions", false}}));

    model->saveBriefing(older, "questions", "Why?");
    EXPECT_EQ(stored(older).briefings.size(), 3u);
    model->saveDetectedType(older, "interview");
    model->saveDetectedType(older, "interview");
    EXPECT_EQ(stored(older).detectedType, QStringLiteral("interview"));
    EXPECT_EQ(model->sessions()[1].detectedType, QStringLiteral("interview"));
    // Three briefings and two detected types make five saves; unlike translations, an unchanged
    // value is written here as well.
    EXPECT_EQ(flushed().saves, saves + 5);
}

// The count rises by 1 for the first translation, stays for an identical one, and rises again when
// only the refined flag changes. Briefing translations follow the same rule.
TEST_F(LibrarySavesTest, TranslationsAreWrittenOnlyWhenSomethingDiffers) {
    const int saves = flushed().saves;
    model->saveTranscriptTranslation(older, "en", "de", "Hallo", false);
    EXPECT_EQ(flushed().saves, saves + 1);
    model->saveTranscriptTranslation(older, "en", "de", "Hallo", false);
    EXPECT_EQ(flushed().saves, saves + 1);
    model->saveTranscriptTranslation(older, "en", "de", "Hallo", true);
    EXPECT_EQ(flushed().saves, saves + 2);
    const Session s = stored(older);
    EXPECT_EQ(s.translationSource, QStringLiteral("en"));
    EXPECT_EQ(s.translationTarget, QStringLiteral("de"));
    EXPECT_EQ(s.translatedTranscript, QStringLiteral("Hallo"));
    EXPECT_TRUE(s.translatedTranscriptRefined);

    model->saveTranslatedBriefing(older, "auto", "Kurz", false);
    model->saveTranslatedBriefing(older, "auto", "Kurz", false);
    EXPECT_EQ(flushed().saves, saves + 3);
    model->saveTranslatedBriefing(older, "auto", "Kurz", true);
    EXPECT_EQ(flushed().saves, saves + 4);
    EXPECT_EQ(stored(older).translatedBriefingsRefined.at("auto"), true);

    // An absent stored text never counts as equal, not even to an empty one.
    model->saveTranscriptTranslation(newer, "", "", "", false);
    EXPECT_EQ(flushed().saves, saves + 5);
    // Neither call finds a session to write to, so the count stays where it was.
    model->saveTranscriptTranslation(newUuid(), "en", "de", "x", false);
    model->saveTranslatedBriefing(newUuid(), "auto", "x", false);
    EXPECT_EQ(flushed().saves, saves + 5);
}
