// The pending session against a real library on a real object store: what a
// running recording leaves in the library, snapshot by snapshot.
#include "../library/LibraryTestSupport.h"

#include <KRSession/PendingSession.h>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::session::PendingSession;

namespace {

// Drives the library's pending session directly and reads back what reached the store. Records
// given to sink go to the library, whose writer saves them through a CountingStore wrapped around
// the object store, so a test can check both the stored session and how many saves it took.
// Reading goes through flushed() or stored(), which settle the library first; without that a check
// could run ahead of the write it is about.
class PendingSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is taken before the move, because the library owns the store from then
        // on and counting is left null.
        auto counting = std::make_unique<test::CountingStore>(folders.objectStore());
        store = counting.get();
        library = std::make_unique<LibraryViewModel>(std::move(counting), Date{1000});
        sink = &library->pending();
    }
    static PendingSession::TranscriptTranslation german(const QString& text) {
        return {QStringLiteral("en"), QStringLiteral("de"), text, true};
    }

    // The date stays at Date{500}, so the expected date and default title follow from it. Passing
    // std::nullopt as the language makes a snapshot that carries none, which is not the same as
    // leaving the argument out: that gives English.
    kr::session::SessionSnapshot snapshot(const QString& transcript, double duration,
                                          std::optional<QString> language = QStringLiteral("en"),
                                          std::optional<QString> audio = std::nullopt) const {
        return kr::session::SessionSnapshot{transcript, {0},      std::move(audio),
                                            Date{500},  duration, std::move(language)};
    }
    // The store once the library's writer wrote what it was handed.
    test::CountingStore& flushed() const {
        kr::test::settleLibrary(*library);
        return *store;
    }
    // Dereferences the lookup unchecked, so the id must be in the store. The result is a copy and
    // does not follow later writes; call this again after a further step.
    Session stored(const QUuid& id) const { return *flushed().inner().session(id); }

    // Declared before library so that it is destroyed after it: members go in reverse order, and
    // the library's store works in these folders.
    test::LibraryFolders folders;
    test::CountingStore* store = nullptr;
    std::unique_ptr<LibraryViewModel> library;
    PendingSession* sink = nullptr;
};

} // namespace

TEST_F(PendingSessionTest, TheFirstSnapshotMakesThePendingSessionAtTheTopOfTheList) {
    // A second row, dated 100 against the snapshot's 500, gives the check of front() something to
    // tell apart.
    kr::test::addSession(*library, QStringLiteral("older"), std::nullopt, Date{100}, 1, {}, {},
                         std::nullopt, std::nullopt, false);
    sink->recordingStarted();
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("Hello"), 2.5), "meeting");

    EXPECT_EQ(sink->id(), id);
    EXPECT_EQ(library->pendingSession()->id, id);
    EXPECT_EQ(library->sessions().front().id, id);
    const Session s = stored(id);
    EXPECT_TRUE(s.isPending);
    EXPECT_EQ(s.title, LibraryViewModel::defaultTitle(Date{500}));
    EXPECT_EQ(s.date, Date{500});
    EXPECT_EQ(s.transcript, QStringLiteral("Hello"));
    EXPECT_EQ(s.duration, 2.5);
    EXPECT_EQ(s.audioFileName, std::nullopt) << "no recording file, no name";
    EXPECT_EQ(s.detectedType, QStringLiteral("meeting"));
    EXPECT_EQ(s.spokenLanguage, QStringLiteral("en"));
    EXPECT_TRUE(s.briefings.empty());
    EXPECT_FALSE(s.translationTarget);

    // Letting go of the current session with restore(std::nullopt) makes the next snapshot create
    // another one instead of updating the first. This snapshot has an audio path, of which the
    // session keeps the file name without its folder.
    const QUuid withFile = [&] {
        sink->restore(std::nullopt);
        return sink->recordingAdvanced(
            snapshot(QStringLiteral("Take two"), 1, std::nullopt, folders.recording("a b.wav")),
            std::nullopt);
    }();
    EXPECT_EQ(stored(withFile).audioFileName, QStringLiteral("a b.wav"));
}

TEST_F(PendingSessionTest, LaterSnapshotsRewriteTheTranscriptAndKeepWhatTheyDoNotCarry) {
    sink->recordingStarted();
    const QUuid id = sink->recordingAdvanced(
        snapshot(QStringLiteral("One"), 1, QStringLiteral("en"), folders.recording("r.wav")),
        "lecture");
    // The rename goes through the library, between two snapshots, so the next one must not put the
    // default title back.
    library->rename(id, QStringLiteral("Named by the user"));

    // This snapshot has no language and no audio path, and it comes with another type. The stored
    // "en", "r.wav" and "lecture" must all outlive it, while transcript and duration are replaced.
    EXPECT_EQ(
        sink->recordingAdvanced(snapshot(QStringLiteral("One two"), 2, std::nullopt), "meeting"),
        id);
    Session s = stored(id);
    EXPECT_EQ(s.transcript, QStringLiteral("One two"));
    EXPECT_EQ(s.duration, 2);
    EXPECT_EQ(s.spokenLanguage, QStringLiteral("en")) << "no language keeps the stored one";
    EXPECT_EQ(s.title, QStringLiteral("Named by the user"));
    EXPECT_EQ(s.audioFileName, QStringLiteral("r.wav"));
    EXPECT_EQ(s.detectedType, QStringLiteral("lecture")) << "the type is set once, at creation";

    // A snapshot that does carry a language replaces the stored one, here "en" with "de".
    sink->recordingAdvanced(snapshot(QStringLiteral("Eins zwei"), 3, QStringLiteral("de")),
                            std::nullopt);
    EXPECT_EQ(stored(id).spokenLanguage, QStringLiteral("de"));
    EXPECT_EQ(library->sessions().size(), 1u);
}

TEST_F(PendingSessionTest, APendingSessionThatVanishedIsMadeAgainFromTheNextSnapshot) {
    sink->recordingStarted();
    const QUuid first =
        sink->recordingAdvanced(snapshot(QStringLiteral("Before"), 1), std::nullopt);
    // Removed behind the library's back (another program, a damaged store).
    flushed().inner().deleteSession(first);
    // The session was deleted in the store itself, so the library has to read its list again
    // before it can notice the loss.
    library->reload();
    kr::test::settleLibrary(*library);
    ASSERT_FALSE(library->session(first));

    // A snapshot holds the whole transcript so far, not just what was added, so the session made
    // anew still has the text from before the loss.
    const QUuid second =
        sink->recordingAdvanced(snapshot(QStringLiteral("Before and after"), 2), std::nullopt);
    EXPECT_NE(second, first);
    EXPECT_EQ(sink->id(), second);
    EXPECT_EQ(stored(second).transcript, QStringLiteral("Before and after"));
    EXPECT_TRUE(stored(second).isPending);

    // The last snapshot goes into the session that was made anew; ending the recording does not
    // create a third one.
    const QUuid third =
        sink->recordingEnded(snapshot(QStringLiteral("Before and after, end"), 3), std::nullopt);
    EXPECT_EQ(third, second);
    EXPECT_EQ(stored(second).transcript, QStringLiteral("Before and after, end"));
}

TEST_F(PendingSessionTest, BriefingsWaitForThePendingSessionThenGoStraightIntoIt) {
    sink->recordingStarted();
    // Briefings are held by key until a session exists. "second" replaces "first" under "auto",
    // and the empty one that follows leaves "second" in place.
    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("first"), "meeting");
    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("second"), "meeting");
    sink->briefingCompleted(QStringLiteral("auto"), QString(), "meeting");
    EXPECT_EQ(sink->heldBriefings(), (TextMap{{QStringLiteral("auto"), QStringLiteral("second")}}));

    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("T"), 1), std::nullopt);
    EXPECT_TRUE(sink->heldBriefings().empty());
    EXPECT_EQ(stored(id).briefings, (TextMap{{QStringLiteral("auto"), QStringLiteral("second")}}));
    EXPECT_EQ(stored(id).detectedType, std::nullopt) << "a held briefing's type is not kept";

    // Gives the stored briefing a translation, so that the steps below can show when it is kept
    // and when it is dropped.
    library->saveTranslatedBriefing(id, QStringLiteral("auto"), QStringLiteral("zweite"), true);
    // Counted after the library has settled; otherwise the save of the translation could still be
    // on its way and be taken for one made by the next call.
    const int saves = flushed().saves;
    sink->briefingCompleted(QStringLiteral("auto"), QString(), "lecture");
    EXPECT_EQ(flushed().saves, saves) << "an empty briefing saves nothing, not even the type";

    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("second"), std::nullopt);
    EXPECT_EQ(stored(id).translatedBriefings.at(QStringLiteral("auto")), QStringLiteral("zweite"))
        << "the same text keeps its translation";
    // "zweite" translates "second" and would be wrong beside "third", so a changed text removes
    // the translation together with its refined flag.
    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("third"), "interview");
    const Session s = stored(id);
    EXPECT_EQ(s.briefings.at(QStringLiteral("auto")), QStringLiteral("third"));
    EXPECT_FALSE(s.translatedBriefings.contains(QStringLiteral("auto")));
    EXPECT_FALSE(s.translatedBriefingsRefined.contains(QStringLiteral("auto")));
    EXPECT_EQ(s.detectedType, QStringLiteral("interview"));
}

TEST_F(PendingSessionTest,
       ATranscriptTranslationIsHeldWhileRecordingAndWrittenAfterTheNextSnapshot) {
    sink->recordingStarted();
    // Just one translation is held, and the newer replaces the older.
    sink->transcriptTranslated(german(QStringLiteral("Hallo")));
    sink->transcriptTranslated(german(QStringLiteral("Hallo du")));
    EXPECT_EQ(sink->heldTranscriptTranslation(), german(QStringLiteral("Hallo du")));

    // No pending session yet: the first snapshot makes it and then writes it.
    const QUuid id =
        sink->recordingAdvanced(snapshot(QStringLiteral("Hello you"), 1), std::nullopt);
    EXPECT_FALSE(sink->heldTranscriptTranslation());
    Session s = stored(id);
    EXPECT_EQ(s.translatedTranscript, QStringLiteral("Hallo du"));
    EXPECT_EQ(s.translationSource, QStringLiteral("en"));
    EXPECT_EQ(s.translationTarget, QStringLiteral("de"));
    EXPECT_TRUE(s.translatedTranscriptRefined);

    // Now a pending session exists, yet the translation still waits for the next snapshot because
    // the recording is running. Ending the recording brings that snapshot, and "Hallo ihr" is
    // written with it.
    sink->transcriptTranslated(german(QStringLiteral("Hallo ihr")));
    EXPECT_EQ(stored(id).translatedTranscript, QStringLiteral("Hallo du"))
        << "held while recording";
    sink->recordingEnded(snapshot(QStringLiteral("Hello you all"), 2), std::nullopt);
    EXPECT_EQ(stored(id).translatedTranscript, QStringLiteral("Hallo ihr"));

    // Out of recording state: written at once, and only when something differs.
    sink->transcriptTranslated(german(QStringLiteral("Hallo ihr alle")));
    EXPECT_EQ(stored(id).translatedTranscript, QStringLiteral("Hallo ihr alle"));
    // The same translation is sent twice, and the number of saves must not move the second time.
    const int saves = flushed().saves;
    sink->transcriptTranslated(german(QStringLiteral("Hallo ihr alle")));
    EXPECT_EQ(flushed().saves, saves);
}

TEST_F(PendingSessionTest, WithoutAPendingSessionNoTranslationIsWritten) {
    sink->transcriptTranslated(german(QStringLiteral("übersetzt")));
    sink->briefingTranslated(QStringLiteral("Kurz"), false);
    EXPECT_EQ(flushed().saves, 0);

    // A snapshot is enough to make the pending session, even though recordingStarted() was not
    // called in this test.
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("T"), 1), std::nullopt);
    // The call names no key; the translation is filed under "auto", the key the briefings use.
    sink->briefingTranslated(QStringLiteral("Kurz"), false);
    EXPECT_EQ(stored(id).translatedBriefings.at(QStringLiteral("auto")), QStringLiteral("Kurz"));
    EXPECT_FALSE(stored(id).translatedBriefingsRefined.at(QStringLiteral("auto")));

    // With the session let go, a briefing translation has nowhere to go: it is neither saved nor
    // kept for later, and record() is empty.
    sink->restore(std::nullopt);
    const int before = flushed().saves;
    sink->briefingTranslated(QStringLiteral("Lang"), true);
    sink->briefingTranslated(QString(), true);
    EXPECT_EQ(flushed().saves, before);
    EXPECT_FALSE(sink->record());
}

TEST_F(PendingSessionTest, ABriefingTranslationCarriesItsRefinedFlag) {
    const QUuid id = sink->recordingAdvanced(snapshot(QStringLiteral("T"), 1), std::nullopt);
    sink->briefingTranslated(QStringLiteral("Kurz und gut"), true);
    const Session s = stored(id);
    EXPECT_EQ(s.translatedBriefings.at(QStringLiteral("auto")), QStringLiteral("Kurz und gut"));
    EXPECT_TRUE(s.translatedBriefingsRefined.at(QStringLiteral("auto")));
    // record() gives the pending session as the library has it, so it must agree with the copy
    // read from the store.
    EXPECT_EQ(sink->record()->id, id);
    EXPECT_EQ(sink->record()->translatedBriefings, s.translatedBriefings);
}

TEST_F(PendingSessionTest, StartingAndResettingDropWhatIsHeld) {
    // Held before the recording starts, so it belongs to something earlier. If the start did not
    // drop it, the new recording's first snapshot would write it into the wrong session.
    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("b"), std::nullopt);
    sink->recordingStarted();
    EXPECT_TRUE(sink->isRecording());
    EXPECT_TRUE(sink->heldBriefings().empty());

    sink->briefingCompleted(QStringLiteral("auto"), QStringLiteral("b"), std::nullopt);
    sink->transcriptTranslated(german(QStringLiteral("t")));
    sink->reset();
    EXPECT_TRUE(sink->isRecording()) << "reset leaves the recording state alone";
    EXPECT_TRUE(sink->heldBriefings().empty());
    EXPECT_FALSE(sink->heldTranscriptTranslation());

    sink->briefingCompleted(QStringLiteral("x"), QStringLiteral("y"), std::nullopt);
    // Draining hands the held briefings to the caller and leaves none behind, so they cannot be
    // written twice.
    EXPECT_EQ(sink->drainHeldBriefings(), (TextMap{{QStringLiteral("x"), QStringLiteral("y")}}));
    EXPECT_TRUE(sink->heldBriefings().empty());
}
