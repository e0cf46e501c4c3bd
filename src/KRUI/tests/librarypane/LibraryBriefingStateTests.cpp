// The library's briefing models over a library in memory and the scripted
// engine: parked drafts, naming, and what is stored when.
#include "LibraryPaneTestSupport.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::test;
using namespace kr::ui;

namespace {

const QString transcriptA = QStringLiteral("We talked about the roadmap. Then we went home.");
const QString transcriptB = QStringLiteral("The budget was reviewed. Anna sends the report.");
const QString generated = QStringLiteral("Budget Review");

// Sets up a library of three sessions with briefing models over it. Members are destroyed in
// reverse order, so `state` goes before the coordinator and the library it points to. A test calls
// `show` first and `generate` after it.
struct BriefingStateFixture {
    QUuid a = QUuid::createUuid();
    QUuid b = QUuid::createUuid();
    QUuid c = QUuid::createUuid();
    LoggedStore* store = nullptr;
    std::unique_ptr<LibraryViewModel> library;
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    LibraryBriefingState state{engine, 40000};

    BriefingStateFixture() {
        auto logged = std::make_unique<LoggedStore>();
        // Kept before the library takes ownership, so tests can look at the logged writes.
        store = logged.get();
        const double now = 800'000'000;
        // `b` carries the default title for its own date, which marks it as not yet named. Drafts
        // of `b` therefore also ask for a title, while `a` and `c` already have one.
        store->records = {
            storedSession(a, now - 100, QStringLiteral("Roadmap"), transcriptA),
            storedSession(b, now - 200, LibraryViewModel::defaultTitle(Date{now - 200}),
                          transcriptB),
            storedSession(c, now - 300, QStringLiteral("Standup"), QStringLiteral("Short.")),
        };
        library = std::make_unique<LibraryViewModel>(std::move(logged), Date{now});
        scriptSlowModel(*engine, generated);
        state.setCoordinator(&coordinator);
        state.setLibrary(library.get());
    }
    // The record once the library's store calls are done.
    Session session(const QUuid& id) const {
        settleLibrary(*library);
        return *readSession(*library, id);
    }
    void show(const QUuid& id) { state.show(session(id)); }
    // Drafts for the session on show, from its stored transcript. Without a shown session there is
    // neither an id nor a model to use here.
    void generate() {
        state.shown()->generate(session(*state.sessionID()).transcript, std::nullopt,
                                QStringLiteral("en"));
        settle();
    }
};

} // namespace

TEST(LibraryBriefingState, ADraftLeftRunningComesBackAndStoresTitleThenBriefingInItsOwnSession) {
    BriefingStateFixture f;
    f.show(f.b);
    InsightViewModel* drafting = f.state.shown();
    f.generate();
    ASSERT_TRUE(drafting->isGenerating());

    // Away and back: the same model, still drafting.
    f.show(f.c);
    EXPECT_NE(f.state.shown(), drafting);
    EXPECT_EQ(f.state.parked(f.b), drafting);
    f.show(f.b);
    EXPECT_EQ(f.state.shown(), drafting);
    EXPECT_TRUE(drafting->isGenerating());
    EXPECT_EQ(f.state.parkedCount(), 0);

    // It finishes while another session is shown.
    f.show(f.c);
    InsightViewModel* shownC = f.state.shown();
    // The parked model disappears only after its briefing has been stored, so waiting for that
    // covers the drafting, the naming and both writes.
    ASSERT_TRUE(driveUntil(*f.engine, [&] { return f.state.parked(f.b) == nullptr; }));
    EXPECT_EQ(f.state.shown(), shownC);
    EXPECT_TRUE(shownC->output().isEmpty()) << "C's view does not change";

    const Session stored = f.session(f.b);
    EXPECT_EQ(stored.title, generated);
    ASSERT_TRUE(stored.briefings.count("auto"));
    EXPECT_TRUE(stored.briefings.at("auto").contains("The team agreed."));
    EXPECT_EQ(stored.detectedType, QStringLiteral("meeting"));

    // The title reached the store before the briefing did.
    const auto writes = f.store->writesOf(f.b);
    const auto titled = std::find_if(writes.begin(), writes.end(),
                                     [](const Session& s) { return s.title == generated; });
    const auto briefed = std::find_if(writes.begin(), writes.end(), [](const Session& s) {
        return s.briefings.count("auto") > 0;
    });
    ASSERT_NE(titled, writes.end());
    ASSERT_NE(briefed, writes.end());
    EXPECT_LT(titled - writes.begin(), briefed - writes.begin());
    EXPECT_EQ(briefed->title, generated) << "the briefing is saved into the named session";
    EXPECT_TRUE(f.store->writesOf(f.c).empty()) << "C was written";

    // The finished model was dropped once its briefing was stored; B comes
    // back with what is stored.
    EXPECT_EQ(f.state.parkedCount(), 0);
    f.show(f.b);
    EXPECT_EQ(f.state.shown()->output(), stored.briefings.at("auto"));
    EXPECT_EQ(f.state.shown()->detectedType(), RecordingType::meeting);
}

TEST(LibraryBriefingState, ARenameDuringTheDraftKeepsTheUsersTitle) {
    BriefingStateFixture f;
    f.show(f.b);
    f.generate();
    // Renamed while the draft is still running: `b` no longer has its default title when the time
    // for naming comes, so that step has to be left out.
    ASSERT_TRUE(f.library->rename(f.b, QStringLiteral("My own title")));
    ASSERT_TRUE(driveUntil(*f.engine, [&] { return !f.state.shown()->isGenerating(); }));
    const Session stored = f.session(f.b);
    EXPECT_EQ(stored.title, "My own title");
    EXPECT_TRUE(stored.briefings.count("auto"));
    // Checking the stored title alone would not show a title that was generated and then thrown
    // away, so the requests themselves are searched.
    for (const auto& request : f.engine->requests())
        EXPECT_FALSE(request.system.contains("concise titles")) << "no title was asked for";
}

TEST(LibraryBriefingState, StoppingTheDraftsWhileASessionIsNamedStopsTheModel) {
    // The briefing is drafted; the title that names the untitled session
    // would go on for ever.
    BriefingStateFixture f;
    // Answers by what the system prompt asks for. Type and briefing finish normally, so the run
    // gets as far as the title and stays there.
    f.engine->setResponder([](const FakeInferenceEngine::Request& request) {
        if (request.system.contains(QStringLiteral("concise titles"))) {
            FakeInferenceEngine::Reply endless;
            endless.endless = true;
            return endless;
        }
        if (request.system.contains(QStringLiteral("classify")))
            return FakeInferenceEngine::Reply::text(QStringLiteral("meeting"));
        return FakeInferenceEngine::Reply::text(QStringLiteral("The team agreed."));
    });
    f.show(f.b);
    f.generate();
    // The title request must be the latest one and still active. Stopping any earlier would only
    // test stopping the briefing.
    auto naming = [&] {
        const auto requests = f.engine->requests();
        return !requests.empty() && requests.back().system.contains("concise titles") &&
               f.engine->activeCount() == 1;
    };
    ASSERT_TRUE(driveUntil(*f.engine, naming));

    // A recording starts: the library's drafts stop, and with them the title.
    auto stopping = launch(f.state.stopDrafts());
    // Only events are processed here and the engine is not driven on, so stopping has to finish by
    // cancelling the title, not by waiting for more of it.
    ASSERT_TRUE(processEventsUntil([&] { return stopping->done; }))
        << "stopping waited for the model to finish the title";
    EXPECT_TRUE(f.engine->requests().back().cancelled) << "the model went on writing the title";
    EXPECT_EQ(f.session(f.b).title, LibraryViewModel::defaultTitle(f.session(f.b).date));
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(LibraryBriefingState, AStoppedOrFailedParkedDraftShowsTheStoredBriefingWhenTakenBack) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "stopped");
        BriefingStateFixture f;
        // The stored briefing is put in by hand, once into the store and once into the library.
        // Saving goes round the library, which without `settle` would not know of the change. Both
        // come before `show`, because the model takes its text from the session it is shown with.
        Session b = f.session(f.b);
        b.briefings[QStringLiteral("auto")] = QStringLiteral("## Summary\n\nStored.");
        b.detectedType = QStringLiteral("lecture");
        kr::test::settledStore(*f.library).save(b);
        f.library->settle(b);
        if (fails)
            f.engine->setResponder([](const FakeInferenceEngine::Request&) {
                auto reply = FakeInferenceEngine::Reply::failing(
                    std::make_exception_ptr(std::runtime_error("engine broke")));
                reply.errorAtTick = 3;
                return reply;
            });
        f.show(f.b);
        InsightViewModel* drafting = f.state.shown();
        EXPECT_EQ(drafting->output(), "## Summary\n\nStored.");
        f.generate();
        f.show(f.c);
        // Both ways of ending are reached while `c` is on show. A failure comes by itself as the
        // engine is driven; a stop has to catch the draft while it is still running, hence the
        // check before it.
        if (fails) {
            ASSERT_TRUE(driveUntil(*f.engine, [&] { return !drafting->isGenerating(); }));
            EXPECT_TRUE(drafting->error().has_value());
        } else {
            ASSERT_TRUE(drafting->isGenerating());
            auto stopping = launch(f.state.stopDrafts());
            ASSERT_TRUE(driveUntil(*f.engine, [&] { return stopping->done; }));
            EXPECT_FALSE(drafting->isGenerating());
        }
        EXPECT_EQ(f.state.parked(f.b), drafting) << "a draft that ended without text stays parked";

        f.show(f.b);
        EXPECT_EQ(f.state.shown(), drafting);
        // Taking the model back restores the stored text and type and clears the error, so the
        // attempt that came to nothing leaves no trace, neither in the view nor in the store.
        EXPECT_EQ(drafting->output(), "## Summary\n\nStored.");
        EXPECT_EQ(drafting->detectedType(), RecordingType::lecture);
        EXPECT_FALSE(drafting->error().has_value());
        EXPECT_EQ(f.session(f.b).briefings.at("auto"), "## Summary\n\nStored.");
    }
}

TEST(LibraryBriefingState, APurgedSessionTakesItsParkedDraftAlong) {
    BriefingStateFixture f;
    f.show(f.b);
    // Purging destroys the model, and this pointer turns null when that happens. A plain pointer
    // would be left dangling.
    QPointer<InsightViewModel> drafting = f.state.shown();
    f.generate();
    f.show(f.c);
    ASSERT_EQ(f.state.parkedCount(), 1);

    f.library->deleteSessions({f.b});
    EXPECT_EQ(f.state.parkedCount(), 1) << "Recently Deleted keeps the session, and its draft";
    ASSERT_TRUE(settleLibrary(*f.library));
    // Counted once the deletion's own write is done. From here on, neither the purge nor the end
    // of the draft may write the session again.
    const size_t writesBefore = f.store->writesOf(f.b).size();
    f.library->purge({f.b});
    EXPECT_EQ(f.state.parkedCount(), 0);
    ASSERT_TRUE(driveUntil(*f.engine, [&] {
        // Objects released with `deleteLater` are destroyed only when their deletion event is
        // delivered. It is sent explicitly here, because processing events in a nested loop may
        // hold it back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return drafting.isNull();
    }));
    ASSERT_TRUE(settleLibrary(*f.library));
    EXPECT_EQ(f.store->writesOf(f.b).size(), writesBefore);
    EXPECT_FALSE(readSession(*f.library, f.b).has_value());
}

TEST(LibraryBriefingState, ShowingSessionsMakesModelsFromTheStoreAndDropsIdleOnes) {
    BriefingStateFixture f;
    // `a` gets a briefing under another key than "auto", and `c` one under "auto" with a type name
    // the models do not know. Each needs both the save and the `settle` to reach the store and the
    // library.
    Session a = f.session(f.a);
    a.briefings[QStringLiteral("other")] = QStringLiteral("Not the automatic one");
    a.detectedType = QStringLiteral("podcast");
    kr::test::settledStore(*f.library).save(a);
    f.library->settle(a);
    Session c = f.session(f.c);
    c.briefings[QStringLiteral("auto")] = QStringLiteral("C's briefing");
    c.detectedType = QStringLiteral("podcast");
    kr::test::settledStore(*f.library).save(c);
    f.library->settle(c);

    f.show(f.a);
    EXPECT_TRUE(f.state.shown()->output().isEmpty()) << "only the automatic kind is read";
    // This model has drafted nothing, so there is nothing to park. Leaving its session releases
    // it, and the deletion event sent below completes that.
    QPointer<InsightViewModel> idle = f.state.shown();
    f.show(f.c);
    EXPECT_EQ(f.state.shown()->output(), "C's briefing");
    EXPECT_FALSE(f.state.shown()->detectedType().has_value()) << "an unknown type is no type";
    EXPECT_EQ(f.state.parkedCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(idle.isNull()) << "an idle model is dropped when its session is left";
    // This model was made long after the coordinator was set, so the state has to pass it on to
    // each model it creates.
    EXPECT_EQ(f.state.shown()->coordinator(), &f.coordinator);
}

TEST(LibraryBriefingState, WithoutALibraryNothingIsWrittenAndTheFinishedDraftStaysParked) {
    BriefingStateFixture f;
    // Only the briefing state loses its library. The fixture keeps its own, so `show` and
    // `generate` can still read the sessions.
    f.state.setLibrary(nullptr);
    f.show(f.b);
    InsightViewModel* drafting = f.state.shown();
    f.generate();
    f.show(f.c);
    // Waiting for the model to leave the parked ones, as with a library, would never end here, so
    // the wait is for the drafting itself.
    ASSERT_TRUE(driveUntil(*f.engine, [&] { return !drafting->isGenerating(); }));
    ASSERT_TRUE(settleLibrary(*f.library));
    EXPECT_TRUE(f.store->writes.empty());
    EXPECT_EQ(f.state.parked(f.b), drafting);
    f.show(f.b);
    EXPECT_EQ(f.state.shown(), drafting);
    // With nowhere to store the text, the parked model holds the only copy. It must come back with
    // that text and not be reset to the stored session, which has no briefing.
    EXPECT_TRUE(drafting->output().contains("The team agreed.")) << "its text as it finished";
}
