/*
 * Hands one inference engine to title requests one at a time, and counts and cancels refine passes
 * that run beside them. A title starts a tracked task that waits for the turn, drafts through a
 * TranscriptBriefer, unloads the engine and passes the turn on. Refine passes never take the turn;
 * they only raise and lower a counter and sit in a token-keyed table until they end. The turn
 * state, tables and counters have no lock, so they belong to one thread. Coroutines hold the
 * coordinator through a QPointer and check it after waiting, because it can be destroyed in the
 * meantime.
 */
#include "KRInference/EngineCoordinator.h"

#include "KRInference/TranscriptBriefer.h"

#include <algorithm>
#include <vector>

namespace kr {

EngineCoordinator::EngineCoordinator(std::shared_ptr<InferenceEngine> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {}

EngineCoordinator::~EngineCoordinator() = default;

// Returning true means the turn was free and is claimed here, before the caller goes on, so a
// second caller already finds it taken. Each successful acquire must be paired with one release,
// or later callers wait forever.
bool EngineCoordinator::TurnAwaiter::await_ready() {
    if (coordinator->busy_)
        return false;
    coordinator->setBusy(true);
    return true;
}

// Waiters queue in arrival order, which is the order in which release serves them.
void EngineCoordinator::TurnAwaiter::await_suspend(std::coroutine_handle<> h) {
    coordinator->waiters_.push_back(h);
}

// With A holding the turn and B waiting, A's release pops B and leaves busy_ true, so no newcomer
// can slip in between; B's release then finds the queue empty and clears busy_. Listeners
// therefore see one busy period for both.
void EngineCoordinator::release() {
    if (waiters_.empty()) {
        setBusy(false);
        return;
    }
    // The turn belongs to the first waiter from this moment; it only resumes
    // later, so the releasing holder finishes its own frame first.
    const auto next = waiters_.front();
    waiters_.pop_front();
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}

void EngineCoordinator::setBusy(bool value) {
    if (busy_ == value)
        return;
    busy_ = value;
    emit busyChanged(busy_);
}

void EngineCoordinator::setRefinesInFlight(int value) {
    if (refinesInFlight_ == value)
        return;
    refinesInFlight_ = value;
    emit refinesInFlightChanged(refinesInFlight_);
}

CancellableTask<void> EngineCoordinator::refineTask(RefineOperation operation) {
    setRefinesInFlight(refinesInFlight_ + 1);
    const int token = nextRefineToken_++;
    // The operation may outlive the coordinator, so the task keeps a guarded pointer instead of
    // this.
    QPointer<EngineCoordinator> self(this);
    auto task = CancellableTask<void>::start(
        [operation = std::move(operation), self, token](std::stop_token stop) {
            return runRefine(operation, self, token, stop);
        });
    refineTasks_[token] = task;
    return task;
}

QCoro::Task<void> EngineCoordinator::runRefine(RefineOperation operation,
                                               QPointer<EngineCoordinator> self, int token,
                                               std::stop_token stop) {
    // A pass that fails has still ended: it must not stay counted.
    try {
        co_await operation(stop);
    } catch (...) {
    }
    // Runs after success, failure and cancellation alike, so the counter falls once for each pass
    // that ends.
    if (self)
        self->finishRefine(token);
}

void EngineCoordinator::finishRefine(int token) {
    refineTasks_.erase(token);
    setRefinesInFlight(std::max(refinesInFlight_ - 1, 0));
}

namespace {
// Locals live outside loops here: g++ 12 destroys a loop-scoped local of a
// coroutine twice when the loop body suspends.
template <typename T>
QCoro::Task<void> cancelAndAwait(std::vector<CancellableTask<T>> tasks) {
    for (const auto& task : tasks)
        task.cancel();
    for (size_t i = 0; i < tasks.size(); ++i)
        co_await tasks[i].result();
}

template <typename T>
std::vector<CancellableTask<T>> tasksOf(const std::map<int, CancellableTask<T>>& table) {
    std::vector<CancellableTask<T>> tasks;
    for (const auto& entry : table)
        tasks.push_back(entry.second);
    return tasks;
}
} // namespace

QCoro::Task<void> EngineCoordinator::cancelRefines() {
    std::map<int, CancellableTask<void>> snapshot;
    // New passes can be added while this waits for the cancelled ones, so the table is read again
    // until it is empty. Erasing by the snapshot's tokens leaves those newcomers for the next
    // round.
    while (!refineTasks_.empty()) {
        snapshot = refineTasks_;
        co_await cancelAndAwait(tasksOf(snapshot));
        for (const auto& entry : snapshot)
            refineTasks_.erase(entry.first);
    }
}

// Only requests the stops and returns at once; use cancelRefines or cancelTitles to wait until the
// tasks have ended.
void EngineCoordinator::cancelAll() {
    for (const auto& entry : titleTasks_)
        entry.second.cancel();
    for (const auto& entry : refineTasks_)
        entry.second.cancel();
}

QCoro::Task<void> EngineCoordinator::cancelTitles() {
    co_await cancelAndAwait(tasksOf(titleTasks_));
}

QCoro::Task<std::optional<QString>> EngineCoordinator::title(QString transcript,
                                                             std::optional<QString> spokenLanguage,
                                                             std::stop_token callerStop) {
    const int token = nextTitleToken_++;
    QPointer<EngineCoordinator> self(this);
    auto task = CancellableTask<std::optional<QString>>::start(
        [self, engine = engine_, transcript, spokenLanguage](std::stop_token stop) {
            return runTitle(self, engine, transcript, spokenLanguage, stop);
        });
    titleTasks_[token] = task;
    std::optional<QString> result;
    {
        // Links the caller's stop to the inner task, which has a stop source of its own. If the
        // caller has already stopped, the callback runs right here. The scope removes it as soon
        // as the result is in.
        std::stop_callback onCallerStop(callerStop, [task] { task.cancel(); });
        result = co_await task.result();
    }
    if (self)
        self->titleTasks_.erase(token);
    co_return result;
}

QCoro::Task<std::optional<QString>>
EngineCoordinator::runTitle(QPointer<EngineCoordinator> self,
                            std::shared_ptr<InferenceEngine> engine, QString transcript,
                            std::optional<QString> spokenLanguage, std::stop_token stop) {
    if (!engine || !self)
        co_return std::nullopt;
    co_await self->acquire();
    std::optional<QString> result;
    // A task cancelled while it waited drafts nothing, but the turn it was
    // given still ends with an unload and a release.
    if (!stop.stop_requested()) {
        result = co_await title(transcript, spokenLanguage, engine, stop);
        if (stop.stop_requested())
            result.reset();
    }
    // The unload finishes before the turn moves on, so the next holder cannot start generating
    // while it is still under way.
    co_await engine->unload();
    if (self)
        self->release();
    co_return result;
}

QCoro::Task<std::optional<QString>>
EngineCoordinator::title(QString transcript, std::optional<QString> spokenLanguage,
                         std::shared_ptr<InferenceEngine> engine, std::stop_token stop) {
    const TranscriptBriefer briefer(engine,
                                    TranscriptBriefer::outputLanguage(spokenLanguage, transcript));
    QString proposed;
    // A failed draft becomes an absent title. If the exception escaped, runTitle would skip its
    // unload and release.
    try {
        proposed = co_await briefer.title(transcript, std::move(stop));
    } catch (...) {
        proposed.clear();
    }
    if (proposed.isEmpty())
        co_return std::nullopt;
    co_return proposed;
}

} // namespace kr
