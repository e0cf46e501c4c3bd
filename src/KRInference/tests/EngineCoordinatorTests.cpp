/*
 * Runs EngineCoordinator against a fake engine that counts unloads and records requests, to pin
 * down how turns, refines and titles share that engine. The tests launch coroutines on one event
 * loop, hold them at gates, and open the gates in a chosen order to force an interleaving. They
 * call settle() before checking that something is still pending, and processEventsUntil() where
 * something has to finish. Turn bodies append to a shared log, so the order of the entries, and
 * the unload count stamped in a turn's entry, show who held the engine and when.
 */
#include "AwaitTask.h"
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRInference/EngineCoordinator.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace kr;

using kr::test::FakeInferenceEngine;
using kr::test::Gate;
using kr::test::launch;
using kr::test::processEventsUntil;

namespace {

struct Fixture {
    // Must stay above the coordinator: members are initialised in declaration order, and the
    // coordinator is built from this pointer.
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    EngineCoordinator coordinator{engine};
    std::vector<bool> busyChanges;
    std::vector<int> refineCounts;

    // Both slots append rather than overwrite, so a test can compare the whole sequence of signals
    // and catch a brief extra change that a final value would hide. They capture this, so a
    // Fixture has to stay at the address where it was built.
    Fixture() {
        QObject::connect(&coordinator, &EngineCoordinator::busyChanged,
                         [this](bool b) { busyChanges.push_back(b); });
        QObject::connect(&coordinator, &EngineCoordinator::refinesInFlightChanged,
                         [this](int n) { refineCounts.push_back(n); });
    }
};

// A turn's body: notes when it starts (with how often the engine had been
// unloaded by then) and waits at its gate.
QCoro::Task<int> gatedBody(std::shared_ptr<FakeInferenceEngine> engine, QString name,
                           std::shared_ptr<std::vector<QString>> log, Gate gate) {
    // The entry is written before the first suspension, so it marks the moment the turn was
    // granted. Turn "B" starting after one unload logs "B@1".
    log->push_back(name + QStringLiteral("@") + QString::number(engine->unloadCount()));
    co_await gate.wait();
    // The size is read after the gate opens, so the result also counts entries other turns managed
    // to add while this one was waiting.
    co_return static_cast<int>(log->size());
}

// Queues a gated body on the coordinator. The lambda handed to withEngine is not itself a
// coroutine: it copies its captures into gatedBody's parameters, which live in that coroutine's
// frame, so the body does not depend on the lambda object while it waits.
auto turn(EngineCoordinator& c, std::shared_ptr<FakeInferenceEngine> engine, const QString& name,
          std::shared_ptr<std::vector<QString>> log, Gate gate, bool unload = true) {
    return c.withEngine(unload, [engine, name, log, gate](std::shared_ptr<InferenceEngine>) {
        return gatedBody(engine, name, log, gate);
    });
}

} // namespace

TEST(EngineCoordinator, TurnsGoFirstComeFirstServedWithBusyHeldAcrossHandOvers) {
    Fixture f;
    auto log = std::make_shared<std::vector<QString>>();
    // Gate copies share one state: turn() takes the gate by value, and opening the local one still
    // releases the body.
    Gate a, b, c;
    auto first = launch(turn(f.coordinator, f.engine, "A", log, a));
    auto second = launch(turn(f.coordinator, f.engine, "B", log, b));
    auto third = launch(turn(f.coordinator, f.engine, "C", log, c));
    kr::test::settle();
    // Only A has started. B and C were asked for but have not entered their bodies, or their names
    // would be here too.
    EXPECT_EQ(*log, std::vector<QString>{"A@0"});
    EXPECT_TRUE(f.coordinator.busy());

    // Later callers are ready first; the turn still goes in the order asked.
    c.open();
    b.open();
    kr::test::settle();
    EXPECT_EQ(log->size(), 1u);
    a.open();
    // Waiting for the third turn is enough, since it can only run once the two before it have let
    // go.
    ASSERT_TRUE(processEventsUntil([&] { return third->done; }));

    // Each holder starts with the previous one's unload already done.
    EXPECT_EQ(*log, (std::vector<QString>{"A@0", "B@1", "C@2"}));
    // One true and one false for three turns: a coordinator that went idle between holders would
    // have recorded further false and true pairs.
    EXPECT_EQ(f.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(f.coordinator.busy());
    EXPECT_EQ(f.engine->unloadCount(), 3);
    // A saw a log of size 1 when its gate opened, which again shows B had not started. The first
    // step unwraps the launched task's result, the second the optional that withEngine returns.
    EXPECT_EQ(first->value->value(), 1);
    EXPECT_TRUE(second->done);
}

TEST(EngineCoordinator, AThrowingBodyStillUnloadsAndReleases) {
    // The second number is the unload count the next turn must see when it starts: 1 if the
    // failing turn asked for an unload, 0 if it did not.
    const struct {
        bool unloadWhenDone;
        int unloadsBeforeNext;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.unloadWhenDone);
        Fixture f;
        auto log = std::make_shared<std::vector<QString>>();
        Gate gate;
        auto failing = launch(f.coordinator.withEngine(
            tc.unloadWhenDone, [gate](std::shared_ptr<InferenceEngine>) -> QCoro::Task<int> {
                co_await gate.wait();
                throw std::runtime_error("engine failed");
            }));
        // This gate is open before the turn is queued, so only the failing turn ahead of it can
        // hold it back.
        Gate open;
        open.open();
        auto next = launch(turn(f.coordinator, f.engine, "next", log, open, false));
        kr::test::settle();
        EXPECT_TRUE(log->empty());
        gate.open();
        ASSERT_TRUE(processEventsUntil([&] { return next->done; }));
        // Must be an ASSERT: rethrowing a null exception_ptr in the next line would be undefined
        // behaviour.
        ASSERT_TRUE(failing->error);
        EXPECT_THROW(std::rethrow_exception(failing->error), std::runtime_error);
        EXPECT_EQ(*log, std::vector<QString>{"next@" + QString::number(tc.unloadsBeforeNext)});
        EXPECT_FALSE(f.coordinator.busy());
    }
}

// With a null engine the calls still complete, but report that no turn took place: an empty
// optional for a body with a value, false for a void body, and no title. The body is not entered
// and busy does not change, so a listener sees no signal.
TEST(EngineCoordinator, WithoutAnEngineNothingTakesATurn) {
    EngineCoordinator coordinator(nullptr);
    std::vector<bool> busyChanges;
    QObject::connect(&coordinator, &EngineCoordinator::busyChanged,
                     [&](bool b) { busyChanges.push_back(b); });
    bool ran = false;
    const auto value = kr::test::awaitTask(
        coordinator.withEngine(true, [&](std::shared_ptr<InferenceEngine>) -> QCoro::Task<int> {
            ran = true;
            co_return 1;
        }));
    EXPECT_FALSE(value.has_value());
    const bool voidRan = kr::test::awaitTask(coordinator.withEngine(
        true, [](std::shared_ptr<InferenceEngine>) -> QCoro::Task<void> { co_return; }));
    EXPECT_FALSE(voidRan);
    EXPECT_FALSE(kr::test::awaitTask(coordinator.title("Some transcript.", std::nullopt)));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(busyChanges.empty());
    EXPECT_EQ(coordinator.titleTaskCount(), 0u);
}

TEST(EngineCoordinator, RefinesAreCountedUntilTheyEnd) {
    Fixture f;
    // Sizing the vector builds three independent gates. Filling it with copies of one gate would
    // make them share a state, and opening one would release all three passes.
    std::vector<Gate> gates(3);
    std::vector<CancellableTask<void>> tasks;
    for (const Gate& g : gates)
        tasks.push_back(f.coordinator.refineTask([g](std::stop_token) { return g.wait(); }));
    // Checked before events are processed, so refineTask has to raise the count during the call
    // itself and not when the pass first gets to run.
    EXPECT_EQ(f.refineCounts, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(f.coordinator.isRefining());
    EXPECT_EQ(f.coordinator.refineTaskCount(), 3u);

    // The gates open in a different order from the one the passes started in. The count must drop
    // by one for each pass that ends, whichever it is: 3, 2, 1, 0.
    gates[1].open();
    gates[0].open();
    gates[2].open();
    ASSERT_TRUE(processEventsUntil([&] { return f.coordinator.refinesInFlight() == 0; }));
    EXPECT_EQ(f.refineCounts, (std::vector<int>{1, 2, 3, 2, 1, 0}));
    EXPECT_EQ(f.coordinator.refineTaskCount(), 0u);
    // The handles held here remain usable after the coordinator has dropped its own record of the
    // tasks.
    for (const auto& t : tasks)
        EXPECT_TRUE(t.isFinished());
}

TEST(EngineCoordinator, AFailingRefineStillStopsBeingCounted) {
    Fixture f;
    f.coordinator.refineTask([](std::stop_token) -> QCoro::Task<void> {
        throw std::runtime_error("refine failed");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the plain call directly instead of being carried by the returned task.
        co_return;
    });
    ASSERT_TRUE(processEventsUntil([&] { return f.coordinator.refinesInFlight() == 0; }));
    EXPECT_EQ(f.coordinator.refineTaskCount(), 0u);
}

TEST(EngineCoordinator, CancelRefinesWithNothingRunningReturnsAtOnce) {
    Fixture f;
    auto task = f.coordinator.cancelRefines();
    // No events are processed between the call and this check, so the task must already be
    // complete when it is returned.
    EXPECT_TRUE(task.isReady());
}

namespace {
// A refine pass as the translation states run it: its own turn, and a check for
// cancellation before any work.
QCoro::Task<void> refineWork(std::shared_ptr<std::vector<QString>> log, std::stop_token stop) {
    // The token is read when the turn is granted, not when the pass is queued, so a stop requested
    // during the wait is seen here.
    log->push_back(stop.stop_requested() ? QStringLiteral("refine skipped")
                                         : QStringLiteral("refine worked"));
    co_return;
}

QCoro::Task<void> refinePass(EngineCoordinator* c, std::shared_ptr<std::vector<QString>> log,
                             std::stop_token stop) {
    // The turn is made in its own statement: g++ 12 destroys temporaries of a
    // co_await expression twice.
    auto pass = c->withEngine(
        true, [log, stop](std::shared_ptr<InferenceEngine>) { return refineWork(log, stop); });
    co_await std::move(pass);
}
} // namespace

TEST(EngineCoordinator, CancelRefinesWaitsForAPassQueuedBehindADraft) {
    Fixture f;
    auto log = std::make_shared<std::vector<QString>>();
    Gate draftGate;
    // The draft holds the engine, so the refine started next is counted as in flight while its
    // body has not run yet.
    auto draft = launch(turn(f.coordinator, f.engine, "draft", log, draftGate));
    f.coordinator.refineTask(
        [c = &f.coordinator, log](std::stop_token stop) { return refinePass(c, log, stop); });
    kr::test::settle();

    auto cancelling = launch(f.coordinator.cancelRefines());
    kr::test::settle();
    // The stop request does not remove the queued pass. It still has to get its turn and return,
    // and that cannot happen until the draft lets go.
    EXPECT_FALSE(cancelling->done);
    EXPECT_EQ(f.coordinator.refinesInFlight(), 1);

    draftGate.open();
    ASSERT_TRUE(processEventsUntil([&] { return cancelling->done; }));
    EXPECT_TRUE(draft->done);
    // The cancelled pass did take its turn, found the stop request and did no work.
    EXPECT_EQ(*log, (std::vector<QString>{"draft@0", "refine skipped"}));
    EXPECT_EQ(f.coordinator.refinesInFlight(), 0);
    EXPECT_EQ(f.coordinator.refineTaskCount(), 0u);
    EXPECT_FALSE(f.coordinator.busy());
    // One unload for the draft and one for the skipped refine, which had asked for it as well.
    EXPECT_EQ(f.engine->unloadCount(), 2);
}

TEST(EngineCoordinator, CancelRefinesAlsoStopsPassesStartedWhileItWaits) {
    Fixture f;
    auto log = std::make_shared<std::vector<QString>>();
    Gate first;
    // This pass ignores its stop token and ends only when its gate opens, which keeps
    // cancelRefines waiting for as long as the test needs.
    f.coordinator.refineTask([first](std::stop_token) { return first.wait(); });
    auto cancelling = launch(f.coordinator.cancelRefines());
    kr::test::settle();
    Gate second;
    auto late = f.coordinator.refineTask([second](std::stop_token) { return second.wait(); });
    first.open();
    kr::test::settle();
    // The first pass has ended, but the one started during the wait has not. Cancelling has to
    // cover it too, otherwise it would return with a refine still in flight.
    EXPECT_FALSE(cancelling->done);
    EXPECT_TRUE(late.isCancelled());
    second.open();
    ASSERT_TRUE(processEventsUntil([&] { return cancelling->done; }));
    EXPECT_EQ(f.coordinator.refinesInFlight(), 0);
}

TEST(EngineCoordinator, TitleReplies) {
    const struct {
        const char* name;
        FakeInferenceEngine::Reply reply;
        std::optional<QString> title;
    } cases[] = {
        {"cleaned", FakeInferenceEngine::Reply::text("\"Quarterly Budget Review.\"\nBecause..."),
         QStringLiteral("Quarterly Budget Review")},
        {"empty", FakeInferenceEngine::Reply::text("\"...\""), std::nullopt},
        {"failed",
         FakeInferenceEngine::Reply::failing(std::make_exception_ptr(std::runtime_error("boom")),
                                             {"Half"}),
         std::nullopt},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Fixture f;
        f.engine->script(tc.reply);
        const auto title = kr::test::awaitTask(
            f.coordinator.title("We went through the budget for the quarter.", "en"));
        EXPECT_EQ(title, tc.title);
        ASSERT_EQ(f.engine->requests().size(), 1u);
        EXPECT_EQ(f.engine->requests()[0].kind, FakeInferenceEngine::Kind::label);
        // The turn ends the same way for a good, an empty and a failed reply: one unload, then
        // release.
        EXPECT_EQ(f.engine->unloadCount(), 1);
        EXPECT_FALSE(f.coordinator.busy());
        EXPECT_EQ(f.coordinator.titleTaskCount(), 0u);
    }
}

TEST(EngineCoordinator, CancelTitlesStopsTheGenerationAndWaitsForTheUnload) {
    // A title the engine would go on writing for ever, and one that has half
    // arrived: cancelling stops the engine itself, without waiting for the
    // rest of the reply, and hands back no title.
    FakeInferenceEngine::Reply endless;
    endless.endless = true;
    FakeInferenceEngine::Reply half;
    // The second piece is due at tick 50 and the clock is only moved to 1, so this reply cannot
    // complete by itself during the test.
    half.pieces = {{"Budget", 0}, {" Review", 50}};
    for (const auto& reply : {endless, half}) {
        SCOPED_TRACE(reply.endless ? "endless" : "half arrived");
        Fixture f;
        f.engine->script(reply);
        auto title = launch(f.coordinator.title("We went through the budget.", "en"));
        // Waits until the engine is really generating; cancelling earlier would test a title that
        // is still queued instead.
        ASSERT_TRUE(processEventsUntil([&] { return f.engine->activeCount() == 1; }));
        f.engine->advance(1);
        kr::test::settle();
        EXPECT_EQ(f.coordinator.titleTaskCount(), 1u);

        auto cancelling = launch(f.coordinator.cancelTitles());
        ASSERT_TRUE(processEventsUntil([&] { return cancelling->done && title->done; }))
            << "cancelling waited for the model to finish its reply";
        ASSERT_EQ(f.engine->requests().size(), 1u);
        EXPECT_TRUE(f.engine->requests()[0].cancelled) << "the engine went on generating";
        EXPECT_EQ(f.engine->activeCount(), 0);
        EXPECT_EQ(*title->value, std::nullopt);
        EXPECT_EQ(f.engine->unloadCount(), 1);
        EXPECT_FALSE(f.coordinator.busy());
        EXPECT_EQ(f.coordinator.titleTaskCount(), 0u);
    }
}

TEST(EngineCoordinator, ACallerStopEndsATitleBeingGenerated) {
    Fixture f;
    FakeInferenceEngine::Reply endless;
    endless.endless = true;
    f.engine->script(endless);
    std::stop_source callerStop;
    auto title =
        launch(f.coordinator.title("We went through the budget.", "en", callerStop.get_token()));
    ASSERT_TRUE(processEventsUntil([&] { return f.engine->activeCount() == 1; }));
    // Here only the caller's own token is used, without cancelTitles, and it must reach the
    // running request in the same way.
    callerStop.request_stop();
    ASSERT_TRUE(processEventsUntil([&] { return title->done; }));
    EXPECT_TRUE(f.engine->requests()[0].cancelled);
    EXPECT_EQ(*title->value, std::nullopt);
    EXPECT_FALSE(f.coordinator.busy());
}

TEST(EngineCoordinator, ATitleCancelledWhileWaitingDraftsNothingButStillUnloadsAndReleases) {
    for (const bool byCaller : {false, true}) {
        SCOPED_TRACE(byCaller ? "caller's token" : "cancelTitles");
        Fixture f;
        auto log = std::make_shared<std::vector<QString>>();
        Gate holderGate;
        auto holder = launch(turn(f.coordinator, f.engine, "holder", log, holderGate));
        std::stop_source callerStop;
        auto title = launch(
            f.coordinator.title("We went through the budget.", "en", callerStop.get_token()));
        kr::test::settle();
        // Stays null when the caller's token does the cancelling, so the later wait for
        // cancelTitles is skipped in that case.
        std::shared_ptr<kr::test::Launched<void>> cancelling;
        if (byCaller)
            callerStop.request_stop();
        else
            cancelling = launch(f.coordinator.cancelTitles());
        kr::test::settle();
        // A cancelled title does not jump out of the queue. It resolves only after the holder is
        // done and its own turn has come and gone.
        EXPECT_FALSE(title->done);

        holderGate.open();
        ASSERT_TRUE(processEventsUntil([&] { return title->done; }));
        if (cancelling) {
            ASSERT_TRUE(processEventsUntil([&] { return cancelling->done; }));
        }
        EXPECT_EQ(*title->value, std::nullopt);
        EXPECT_TRUE(f.engine->requests().empty());
        // The holder's unload plus the title's: the title sent no request to the engine but still
        // went through a full turn.
        EXPECT_EQ(f.engine->unloadCount(), 2);
        EXPECT_FALSE(f.coordinator.busy());
        EXPECT_EQ(f.busyChanges, (std::vector<bool>{true, false}));
    }
}
