// The library translation state: what a shown session puts into the two
// models, and the refine runs that write into the library.
#include "../library/LibraryTestSupport.h"
#include "KRInference/EngineCoordinator.h"
#include "TranslationStateTestSupport.h"
#include "translation/LibraryTranslationState.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;
using kr::test::lang;

using translation::TranslationModel;

namespace {

// Two sentences in one paragraph. The scripted refine reply lowercases the paragraph and puts one
// tilde before it, so a refined text reads "~good morning everyone. the meeting starts now." and
// can't be mistaken for this source.
const QString spoken = QStringLiteral("Good morning everyone. The meeting starts now.");

// Leaves the session with two briefings and no translation, so a test starts from a clear slate.
// The "manual" briefing is there to show when the state reads or writes a kind other than "auto".
Session sampleSession(const QUuid& id) {
    Session s = kr::test::record(id, 10, QStringLiteral("Weekly"), spoken);
    s.briefings = {{QStringLiteral("auto"), QStringLiteral("- First point\n- Second point")},
                   {QStringLiteral("manual"), QStringLiteral("- Mine")}};
    return s;
}

} // namespace

TEST(LibraryTranslationState, ShowingASessionPrimesBothModelsFromWhatItStores) {
    // Each row changes the sample session and names what the models must hold after show(). An
    // empty source code stands for automatic detection. The default target handed in is "fr", so a
    // row that expects "fr" has no usable stored target.
    const struct {
        const char* name;
        std::function<void(Session&)> arrange;
        const char* source;
        const char* target;
        QString translated;
        bool refined;
        QString briefing;
        QString translatedBriefing;
    } cases[] = {
        {"nothing stored: the spoken language and the default target",
         [](Session& s) { s.spokenLanguage = QStringLiteral("de-DE"); }, "de", "fr", QString(),
         false, QStringLiteral("- First point\n- Second point"), QString()},
        {"a spoken language the list lacks reads as automatic detection",
         [](Session& s) { s.spokenLanguage = QStringLiteral("sw"); }, "", "fr", QString(), false,
         QStringLiteral("- First point\n- Second point"), QString()},
        {"an empty stored source is no source: the spoken language decides",
         [](Session& s) {
             // The spoken language is set beside the empty source, so the expected "en" can come
             // from nothing but the fallback. The later rows set neither and expect automatic
             // detection.
             s.spokenLanguage = QStringLiteral("en");
             s.translationSource = QString();
         },
         "en", "fr", QString(), false, QStringLiteral("- First point\n- Second point"), QString()},
        {"a stored translation with its languages and flags",
         [](Session& s) {
             s.spokenLanguage = QStringLiteral("en");
             s.translationSource = QStringLiteral("en");
             s.translationTarget = QStringLiteral("de");
             s.translatedTranscript = QStringLiteral("GUTEN MORGEN.");
             s.translatedTranscriptRefined = true;
             // The two translations differ, so the expected "- ERSTER" shows that the "auto" entry
             // was picked and "manual" passed over.
             s.translatedBriefings = {{QStringLiteral("auto"), QStringLiteral("- ERSTER")},
                                      {QStringLiteral("manual"), QStringLiteral("- MEINS")}};
             // Briefings keep a refined flag for each kind, apart from the transcript's single
             // flag. A test of the insight model's flag depends on this entry.
             s.translatedBriefingsRefined = {{QStringLiteral("auto"), true}};
         },
         "en", "de", QStringLiteral("GUTEN MORGEN."), true,
         QStringLiteral("- First point\n- Second point"), QStringLiteral("- ERSTER")},
        {"an empty stored target is no target: the default target",
         [](Session& s) { s.translationTarget = QString(); }, "", "fr", QString(), false,
         QStringLiteral("- First point\n- Second point"), QString()},
        {"a stored target the list lacks is no target either",
         [](Session& s) { s.translationTarget = QStringLiteral("tlh"); }, "", "fr", QString(),
         false, QStringLiteral("- First point\n- Second point"), QString()},
        {"no briefing of the kind auto: an empty briefing",
         [](Session& s) { s.briefings.erase(QStringLiteral("auto")); }, "", "fr", QString(), false,
         QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row, so that nothing primed by an earlier row can satisfy a later
        // one.
        LibraryTranslationState state(nullptr, nullptr);
        Session s = sampleSession(QUuid::createUuid());
        c.arrange(s);
        state.show(s, lang("fr"));
        EXPECT_EQ(state.sessionID(), s.id);
        const TranslationModel& t = state.transcript();
        EXPECT_EQ(t.source(), lang(c.source));
        EXPECT_EQ(t.target(), lang(c.target));
        EXPECT_EQ(t.sourceText(), spoken);
        // Qt compares a null string equal to an empty one, so the QString() in a row matches a
        // model without a translation either way.
        EXPECT_EQ(t.translatedText(), c.translated);
        EXPECT_EQ(t.isRefined(), c.refined);
        const TranslationModel& b = state.insight();
        EXPECT_EQ(b.source(), t.source());
        EXPECT_EQ(b.target(), t.target());
        EXPECT_EQ(b.sourceText(), c.briefing);
        EXPECT_EQ(b.translatedText(), c.translatedBriefing);
        // The table has one refined flag for both models. That works because the one row with a
        // stored briefing translation marks both texts as refined; without a translated briefing
        // the flag has to be false. A row that refines just one of the two would need a second
        // column.
        EXPECT_EQ(b.isRefined(), c.refined && !c.translatedBriefing.isEmpty());
        EXPECT_FALSE(state.sourceWasGrouped());
    }
    LibraryTranslationState state(nullptr, nullptr);
    Session grouped = sampleSession(QUuid::createUuid());
    // The rows above carry no paragraph starts and expect an ungrouped source. One entry, even at
    // position 0, is enough to count as grouped.
    grouped.paragraphStarts = {0};
    state.show(grouped, lang("fr"));
    EXPECT_TRUE(state.sourceWasGrouped());
}

namespace {

// A library with one session, the library state showing it, and a live state
// over a pending session with a stored translation, which shows whether the
// live state was told to adopt it.
struct LibraryFixture {
    // Member order matters. The coordinator is built from the engine and must follow it.
    // Destruction runs in reverse, so the library state goes before the live state, the
    // coordinator and the library, to which it is handed plain pointers.
    test::LibraryFolders folders;
    // Not owned: the library view model owns the store, and this pointer is good for as long as
    // the library lives.
    test::CountingStore* store = nullptr;
    std::unique_ptr<LibraryViewModel> library;
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    LiveTranslationState live{nullptr, nullptr};
    std::shared_ptr<test::ScriptedPending> sink = std::make_shared<test::ScriptedPending>();
    LibraryTranslationState state{nullptr, nullptr};
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();

    explicit LibraryFixture(bool held = false) {
        auto inner = folders.objectStore();
        // Both sessions go in through the inner store, before the counting one wraps it, so these
        // saves don't show up in the count that the tests compare.
        inner->save(sampleSession(a));
        inner->save(sampleSession(b));
        auto counting = std::make_unique<test::CountingStore>(std::move(inner));
        // The pointer has to be taken before the next statement moves the store away, since a
        // moved-from unique_ptr is null.
        store = counting.get();
        library = std::make_unique<LibraryViewModel>(std::move(counting), Date{100});
        // A held reply carries tick 1 and waits until a test advances the engine, which gives the
        // test time to act in the middle of a run. With tick 0 the run ends without any advance.
        engine->setResponder([held](const FakeInferenceEngine::Request& r) {
            auto reply = kr::test::refineReply(r);
            for (auto& piece : reply.pieces)
                piece.atTick = held ? 1 : 0;
            return reply;
        });
        // The stored target is needed: the live state adopts nothing from a pending session that
        // has none. The text is a marker that no refine run produces.
        sink->hold(Session{.id = QUuid::createUuid(),
                           .date = Date{10},
                           .title = QStringLiteral("Pending"),
                           .translationTarget = QStringLiteral("de"),
                           .translatedTranscript = QStringLiteral("GESPEICHERT")});
        live.setPendingSession(&sink->pending());
        state.setLibrary(library.get());
        state.setLive(&live);
        // The sample sessions store no target, so the "de" given as default becomes the target
        // that the refine runs write back.
        state.show(*kr::test::readSession(*library, a), lang("de"));
    }
    // Whether the live state adopted the pending session's translation since
    // the last call.
    bool liveAdopted() {
        // Adoption is seen by the marker text in the live transcript. Overwriting it afterwards
        // resets the check, so a second call returns true only if another adoption took place in
        // between.
        const bool adopted = live.transcript().translatedText() == QStringLiteral("GESPEICHERT");
        live.transcript().adoptTranslation(QStringLiteral("OTHER"), false, false);
        return adopted;
    }
    void finish() {
        // A failed ASSERT returns from this helper but not from the calling test, which is marked
        // as failed and carries on.
        ASSERT_TRUE(kr::test::processEventsUntil([&] {
            // Advances on each round, not once, so that a held reply requested later by a queued
            // run is released too.
            engine->advance();
            return coordinator.refinesInFlight() == 0;
        }));
    }
};

} // namespace

TEST(LibraryTranslationState, ARefinedTranscriptIsWrittenOnceAndTheLiveStateAdopts) {
    LibraryFixture f;
    f.state.startTranscriptRefine(&f.coordinator);
    EXPECT_TRUE(f.state.isRefiningTranscript());
    f.finish();
    EXPECT_FALSE(f.state.isRefining());
    // Checks what reached the store, since the models alone would look right even if nothing had
    // been written.
    const Session stored = *kr::test::settledStore(*f.library).session(f.a);
    EXPECT_EQ(stored.translatedTranscript,
              QStringLiteral("~good morning everyone. the meeting starts now."));
    EXPECT_TRUE(stored.translatedTranscriptRefined);
    // The sample has no spoken language, so the source was automatic detection, which is written
    // as an empty string.
    EXPECT_EQ(stored.translationSource, QString());
    EXPECT_EQ(stored.translationTarget, QStringLiteral("de"));
    EXPECT_TRUE(f.liveAdopted());
    // The baseline for the second run, which refines the same text to the same result and so must
    // leave this number as it is.
    const int saves = f.store->saves;

    // The same result again: nothing is written, but the live state is told.
    f.state.show(*kr::test::readSession(*f.library, f.a), lang("de"));
    f.state.startTranscriptRefine(&f.coordinator);
    f.finish();
    // Lets outstanding library work end before the count is compared; a late save would otherwise
    // go unnoticed.
    ASSERT_TRUE(kr::test::settleLibrary(*f.library));
    EXPECT_EQ(f.store->saves, saves);
    EXPECT_TRUE(f.liveAdopted());

    // Showing the refined session again primes from the store.
    f.state.show(*kr::test::readSession(*f.library, f.a), lang("fr"));
    // The stored "de" now wins over the "fr" passed as default, unlike the first showing, when
    // nothing was stored.
    EXPECT_TRUE(f.state.transcript().isRefined());
    EXPECT_EQ(f.state.transcript().target(), lang("de"));
}

TEST(LibraryTranslationState, ABriefingRefineWritesUnderAutoOnly) {
    LibraryFixture f;
    f.state.startBriefingRefine(&f.coordinator);
    f.finish();
    const Session stored = *kr::test::settledStore(*f.library).session(f.a);
    // The session has two briefings, yet one entry is expected: the "manual" briefing is not
    // translated along with "auto".
    ASSERT_EQ(stored.translatedBriefings.size(), 1u);
    // The tilde stands after each bullet, so the list markers survive and the points are refined
    // line by line.
    EXPECT_EQ(stored.translatedBriefings.at(QStringLiteral("auto")),
              QStringLiteral("- ~first point\n- ~second point"));
    EXPECT_TRUE(stored.translatedBriefingsRefined.at(QStringLiteral("auto")));
    EXPECT_EQ(stored.briefings.at(QStringLiteral("manual")), QStringLiteral("- Mine"));
    EXPECT_TRUE(f.liveAdopted());
}

TEST(LibraryTranslationState, ShowingTheSameSessionWhileItIsRefinedLeavesTheModelsAlone) {
    LibraryFixture f(true);
    f.state.startTranscriptRefine(&f.coordinator);
    // Session a still stores no target, so priming it again with "fr" would change the target from
    // "de". The target check below relies on that.
    f.state.transcript().adoptTranslation(QStringLiteral("KEPT"), false, false);
    f.state.show(*kr::test::readSession(*f.library, f.a), lang("fr"));
    EXPECT_EQ(f.state.transcript().target(), lang("de"));
    EXPECT_TRUE(f.state.transcriptRefineGeneration().has_value());
    // Ends the held run while the fixture's objects are still there.
    f.finish();
}

TEST(LibraryTranslationState, ShowingAnotherSessionCancelsBothRefinesAndDropsTheirResults) {
    LibraryFixture f(true);
    f.state.startTranscriptRefine(&f.coordinator);
    f.state.startBriefingRefine(&f.coordinator);
    // Two runs have been started but the engine works on one, so this point covers both a run in
    // progress and one that waits its turn.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.engine->activeCount() == 1; }));
    f.state.show(*kr::test::readSession(*f.library, f.b), lang("de"));
    // Both slots are empty at once, before the runs have ended.
    EXPECT_FALSE(f.state.transcriptRefineGeneration());
    EXPECT_FALSE(f.state.briefingRefineGeneration());
    // Both sessions hold the same text, so the identifier is what tells b from a here.
    EXPECT_EQ(f.state.sessionID(), f.b);
    // An empty slot doesn't mean that the run is over. The coordinator counts a cancelled run
    // until it ends, and a wrong write could come as late as that.
    f.finish();
    const Session a = *kr::test::settledStore(*f.library).session(f.a);
    EXPECT_FALSE(a.translatedTranscript);
    EXPECT_TRUE(a.translatedBriefings.empty());
    EXPECT_FALSE(f.liveAdopted());
    EXPECT_EQ(f.state.transcript().sourceText(), spoken);
}

TEST(LibraryTranslationState, ANewRefineReplacesTheRunningOneWhoseEndLeavesTheSlotAlone) {
    LibraryFixture f(true);
    f.state.startTranscriptRefine(&f.coordinator);
    // A generation number names the run that holds a slot. The tests compare numbers relative to
    // this one, not to a fixed start.
    const int first = *f.state.transcriptRefineGeneration();
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.engine->activeCount() == 1; }));
    f.state.startBriefingRefine(&f.coordinator);
    f.state.startTranscriptRefine(&f.coordinator);
    const int second = *f.state.transcriptRefineGeneration();
    // One counter for both kinds.
    EXPECT_EQ(*f.state.briefingRefineGeneration(), first + 1);
    // The briefing run took the number between the two transcript runs, hence a step of 2, not 1.
    EXPECT_EQ(second, first + 2);
    f.engine->advance();
    // Three runs were started; a drop to two means that the replaced one has ended.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.coordinator.refinesInFlight() == 2; }));
    // The ending run has to find that the slot carries a newer generation and leave it. Clearing
    // it regardless would make the second run look finished while it still works.
    EXPECT_EQ(f.state.transcriptRefineGeneration(), second);
    f.finish();
    EXPECT_FALSE(f.state.isRefining());
    EXPECT_TRUE(kr::test::settledStore(*f.library).session(f.a)->translatedTranscriptRefined);
}

TEST(LibraryTranslationState, CancellingARefineWaitsForItsEnd) {
    LibraryFixture f(true);
    f.state.startTranscriptRefine(&f.coordinator);
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return f.engine->activeCount() == 1; }));
    auto cancel = kr::test::launch(f.state.cancelTranscriptRefine());
    // The reply is still held, so the run can't have ended and the cancel must not report that it
    // has.
    EXPECT_FALSE(cancel->done);
    ASSERT_TRUE(kr::test::processEventsUntil([&] {
        f.engine->advance();
        return cancel->done;
    }));
    EXPECT_FALSE(f.state.isRefining());
    EXPECT_FALSE(kr::test::settledStore(*f.library).session(f.a)->translatedTranscript);
    // With no briefing run there is nothing to wait for: the cancel is done as soon as it is
    // launched, before any event is processed.
    auto idle = kr::test::launch(f.state.cancelBriefingRefine());
    EXPECT_TRUE(idle->done);
}
